#pragma once
// Helpers of the widget tests: a parent window that records the messages its children send and
// post, and pictures of widgets kept for a person to look at.

#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <vector>

struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  friend bool operator==(const Message&, const Message&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Message& m) {
  return out << "{" << m.message << ", " << m.wParam << ", " << m.lParam << "}";
}

// A window of the system: a widget with a handle that records every message it receives.
class RecordingParent : public QWidget, public MessageTarget {
public:
  explicit RecordingParent(QWidget* parent = nullptr) : QWidget(parent) { resize(400, 300); }
  ~RecordingParent() override { DetachMessages(); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    received.push_back({message, wParam, lParam});
    return 0;
  }
  // Delivers what was posted, then hands over and forgets everything received.
  std::vector<Message> Take() {
    QCoreApplication::sendPostedEvents();
    return std::exchange(received, {});
  }
  std::vector<Message> received;
};

// A mouse move without buttons delivered to the widget itself (QTest moves the cursor instead,
// which reaches whichever window the platform finds there).
inline void HoverAt(QWidget* widget, QPoint pos) {
  QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &move);
}

// A click on a check box's indicator: the box may be wider than its text, and only the indicator
// and the text take clicks.
inline void ClickCheckBox(QWidget* box) {
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, box->height() / 2));
}

// Writes the picture to the folder named by VZ_SHOTS_DIR, when it is set.
inline void SaveShot(const QImage& image, const QString& name) {
  const QString dir = qEnvironmentVariable("VZ_SHOTS_DIR");
  if (dir.isEmpty())
    return;
  QDir().mkpath(dir);
  image.save(dir + "/" + name + ".png");
}

// Pixels of the area brighter than the dark fields, and pixels of the accent's hue: the edge and
// the mark of a check box or radio button on the program's theme.
struct Marks {
  int light = 0;
  int accent = 0;
};
inline Marks MarksIn(const QImage& picture, const QRect& area) {
  Marks m;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      m.light += qGray(c.rgb()) > 110;
      m.accent += c.blue() > 150 && c.red() < 120;
    }
  return m;
}
