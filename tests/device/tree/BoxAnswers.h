#pragma once
// Answers every message box that shows while it lives, with the result given, and keeps what each
// box said as "caption: text".

#include "widgets/MyMessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>

class BoxAnswers {
public:
  explicit BoxAnswers(int result = IDOK) : m_result(result) {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
    m_timer.start();
  }
  void SetResult(int result) { m_result = result; }
  // The boxes seen so far, which are then forgotten.
  QStringList Take() { return std::exchange(m_seen, {}); }

private:
  void Answer() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MyMessageBox*>(widget); box && box->isVisible()) {
        const auto* label = qobject_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId));
        m_seen << box->windowTitle() + ": " + (label ? label->text() : QString());
        box->done(m_result);
      }
  }

  int m_result;
  QStringList m_seen;
  QTimer m_timer;
};
