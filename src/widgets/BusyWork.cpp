/*
 * Polls a caller's test while turning the event loop, and puts up a small captioned note only if
 * the wait grows long; the note is a local, so it goes away on either return.
 */
#include "widgets/BusyWork.h"

#include "foundation/LanTable.h"
#include "widgets/FramedDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>

#include <thread>

bool WaitWithBusyNote(QWidget* parent, int deadlineMs, const std::function<bool()>& done) {
  CFramedDialog note(parent);
  note.setObjectName(QStringLiteral("BusyNote"));
  note.setWindowTitle(GetLanText(10888));
  auto* label = new QLabel(GetLanText(11640), &note);
  label->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(&note);
  layout->setContentsMargins(20, CFramedDialog::kCaptionHeight + 16, 20, 16);
  layout->addWidget(label);
  note.setMinimumWidth(360);
  QElapsedTimer clock;
  clock.start();
  bool shown = false;
  while (!done()) {
    // done() is asked before the clock, so an answer that is already there wins even with a
    // deadline of 0.
    if (clock.elapsed() >= deadlineMs)
      return false;
    // A quick answer never flashes the note.
    if (!shown && clock.elapsed() > 150) {
      if (parent)
        note.CentreOver(parent->window());
      note.show();
      shown = true;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    // processEvents returns as soon as nothing is pending, so without this sleep the loop would
    // spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
