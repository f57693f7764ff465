#pragma once
// Reads the places the program traces for its controls ("<text> at X,Y", screen coordinates)
// from a whole-program run, in the order they were traced.

#include "ProgramRun.h"
#include "support/WaitUntil.h"

#include <QPoint>
#include <QRegularExpression>

// Follows the program's trace from where the test last looked.
class TraceReader {
public:
  explicit TraceReader(ProgramRun& run) : run_(run) {}
  // Waits for a traced "X,Y" after the text, past what was read; (-1, -1) when none came.
  QPoint Place(const QString& text, int timeoutMs = 30000) {
    const QRegularExpression pattern(QRegularExpression::escape(text) + " at (-?\\d+),(-?\\d+)");
    QPoint at(-1, -1);
    WaitUntil(
        [&] {
          run_.Reached(QString(), 0);
          const QRegularExpressionMatch m = pattern.match(run_.Trace(), from_);
          if (m.hasMatch())
            at = QPoint(m.captured(1).toInt(), m.captured(2).toInt());
          return m.hasMatch();
        },
        timeoutMs);
    return at;
  }
  // Reading starts again at the end of what was traced so far.
  void Skip() {
    run_.Reached(QString(), 0);
    from_ = run_.Trace().size();
  }

private:
  ProgramRun& run_;
  qsizetype from_ = 0;
};
