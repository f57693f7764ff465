#pragma once
// What makes a window look unfinished, found by walking it: a text that does not fit its control,
// a control that lies outside its parent or has no size at all. Each fault is one line naming the
// control by its class, object name and text.

#include "widgets/PngButton.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextDocument>
#include <QToolButton>

namespace look {

inline QString Name(const QWidget* w) {
  QString text;
  if (const auto* label = qobject_cast<const QLabel*>(w))
    text = label->text();
  else if (const auto* button = qobject_cast<const CPngButton*>(w))
    text = button->Caption();
  else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
    text = button->text();
  return QString("%1 '%2' \"%3\"").arg(w->metaObject()->className(), w->objectName(), text);
}

// The fault of a control's text, empty when it fits.
inline QString TextFault(const QWidget* w) {
  const QFontMetrics metrics(w->font());
  const auto over = [&](int need, int have, const char* what) {
    return need > have
               ? QString("%1 needs %2 px %3, has %4").arg(Name(w)).arg(need).arg(what).arg(have)
               : QString();
  };
  if (const auto* button = qobject_cast<const CPngButton*>(w)) {
    if (!button->Caption().isEmpty() && button->ImageSize().height() > button->height())
      return QString("%1 cuts its %2 px picture to %3 px")
          .arg(Name(w))
          .arg(button->ImageSize().height())
          .arg(button->height());
    if (button->Caption().isEmpty())
      return {};
    const QRect caption = button->CaptionRect();
    return button->rect().contains(caption)
               ? QString()
               : QString("%1 caption %2x%3 at %4,%5 leaves its %6x%7 button")
                     .arg(Name(w))
                     .arg(caption.width())
                     .arg(caption.height())
                     .arg(caption.x())
                     .arg(caption.y())
                     .arg(w->width())
                     .arg(w->height());
  }
  if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
    if (box->text().isEmpty())
      return {};
    const QString wide = over(box->sizeHint().width(), box->width(), "wide");
    return wide.isEmpty() ? over(box->sizeHint().height(), box->height(), "high") : wide;
  }
  if (const auto* button = qobject_cast<const QPushButton*>(w))
    return over(metrics.horizontalAdvance(button->text()) + 8, button->width(), "wide");
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->text().isEmpty() || !label->pixmap().isNull())
      return {};
    const QRect room = label->contentsRect();
    QString text = label->text();
    if (Qt::mightBeRichText(text)) {
      QTextDocument document;
      document.setHtml(text);
      text = document.toPlainText();
    }
    if (label->wordWrap()) {
      const QRect need = metrics.boundingRect(room, Qt::TextWordWrap | label->alignment(), text);
      return over(need.height(), room.height(), "high");
    }
    const QString wide = over(metrics.boundingRect(text).width(), room.width(), "wide");
    return wide.isEmpty() ? over(metrics.height(), room.height(), "high") : wide;
  }
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w))
    return over(metrics.height() + 4, w->height(), "high");
  return {};
}

// Walks the visible controls of a window. Scroll areas are checked as controls, not walked:
// their contents scroll by design.
inline void Walk(const QWidget* parent, QStringList& faults) {
  for (const QObject* object : parent->children()) {
    const auto* w = qobject_cast<const QWidget*>(object);
    if (!w || w->isWindow() || !w->isVisibleTo(parent) || w->objectName().startsWith("qt_"))
      continue;
    if (w->geometry().isEmpty())
      faults << Name(w) + " has no size";
    else if (!parent->rect().contains(w->geometry()))
      faults << QString("%1 at %2,%3 %4x%5 lies outside its %6x%7 parent %8")
                    .arg(Name(w))
                    .arg(w->x())
                    .arg(w->y())
                    .arg(w->width())
                    .arg(w->height())
                    .arg(parent->width())
                    .arg(parent->height())
                    .arg(Name(parent));
    if (const QString fault = TextFault(w); !fault.isEmpty())
      faults << fault;
    if (!qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QComboBox*>(w))
      Walk(w, faults);
  }
}

// The faults of a shown window that should lie inside the area (its parent window or the screen).
inline QStringList Faults(const QWidget* window, const QRect& area) {
  QStringList faults;
  if (!area.contains(QRect(window->pos(), window->size())))
    faults << QString("%1 at %2,%3 %4x%5 lies outside %6,%7 %8x%9")
                  .arg(Name(window))
                  .arg(window->x())
                  .arg(window->y())
                  .arg(window->width())
                  .arg(window->height())
                  .arg(area.x())
                  .arg(area.y())
                  .arg(area.width())
                  .arg(area.height());
  if (const QString fault = TextFault(window); !fault.isEmpty())
    faults << fault;
  Walk(window, faults);
  return faults;
}

// Of two pictures of one size that differ by a stroke, which one carries it: the ink of each where
// they differ, measured from each picture's most common colour. Positive when `a` has more.
inline long long ExtraInk(const QImage& a, const QImage& b) {
  const auto background = [](const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
      if (it.value() > best) {
        best = it.value();
        most = it.key();
      }
    return most;
  };
  const auto distance = [](QRgb p, QRgb q) {
    return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
           std::abs(qBlue(p) - qBlue(q));
  };
  const QRgb backA = background(a), backB = background(b);
  long long ink = 0;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    for (int x = 0; x < std::min(a.width(), b.width()); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        ink += distance(a.pixel(x, y), backA) - distance(b.pixel(x, y), backB);
  return ink;
}

} // namespace look
