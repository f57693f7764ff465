/*
 * Computes page steps, selection moves and window titles from the arguments alone. The page
 * functions return the page to lay out together with the new counter, which the caller has to keep
 * for the next step. The title functions work in two stages: one builds a list of forms, and
 * FitTitle walks it in order until one fits the width.
 */
#include "liveview/GridRules.h"

#include <QFontMetrics>

#include <algorithm>

int WindowOfCell(int cell) { return cell >= kPreviewWindows ? cell - kPreviewWindows : cell; }

int LastGridPage(int count) {
  if (count <= 0)
    return 0;
  // Rounds the division up: 16 cells give 51 / 16 - 1 = 2, so pages 0 to 2.
  return (kPreviewWindows + count - 1) / count - 1;
}

GRID_PAGE_STEP PreviousPageStep(int counter) {
  const int page = std::max(counter - 1, 0);
  return {page, page};
}

GRID_PAGE_STEP NextPageStep(int counter, int count) {
  if (counter >= LastGridPage(count))
    return {-1, counter};
  return {counter + 1, counter + 1};
}

GRID_PAGE_STEP ResizePageStep(int counter, int count) {
  // Counter 0 has no page before it to step back to, hence the detour by way of 1. Counter 2 steps
  // back to 1 and then forwards to 2 again.
  return counter == 0 ? PreviousPageStep(1) : NextPageStep(counter - 1, count);
}

int DisplayStreamFor(int windowCount, bool maximised) {
  return windowCount < 5 || maximised ? 1 : 0;
}

int NextSelection(int index, int windowCount, const std::function<bool(int)>& plays) {
  const int last = std::min(windowCount, kPreviewWindows) - 1;
  // At the last window the next one is that window itself, so with 4 windows and index 3 the
  // answer is 3 or, if it plays, -1.
  const int next = std::min(index + 1, last);
  if (next < 0)
    return -1;
  if (!plays(next))
    return next;
  for (int j = next + 1; j <= last; ++j)
    if (!plays(j))
      return j;
  return -1;
}

int PreviousSelection(int index, const std::function<bool(int)>& plays) {
  for (int j = std::min(index, kPreviewWindows - 1); j >= 0; --j)
    if (plays(j))
      return j + 1;
  return 0;
}

QString PreviewTitle(const QString& device, const QString& channel) {
  return device + u'-' + channel;
}

int NeighbourWindow(int index, int windowCount, int step) {
  const int windows = std::clamp(windowCount, 1, kPreviewWindows);
  // In C++ the remainder of a negative number is not positive, so windows is added before the
  // second remainder: index 0, step -1 and 4 windows give (-1 + 4) % 4 = 3.
  return ((index + step) % windows + windows) % windows;
}

std::vector<TITLE_FORM> ChannelTitleForms(const QString& title, const QString& channel,
                                          int number) {
  return {{title, false, {}},
          {channel, true, {}},
          {QString::number(number), false, QString::number(kPreviewWindows)}};
}

std::vector<TITLE_FORM> EmptyTitleForms(const QString& label, int number) {
  const QString widest = QString::number(kPreviewWindows);
  return {{label + QString::number(number), false, label + widest},
          {QString::number(number), false, widest}};
}

QString FitTitle(const std::vector<TITLE_FORM>& forms, const QFontMetrics& metrics, int width) {
  static const QChar kEllipsis(0x2026);
  for (const TITLE_FORM& form : forms) {
    if (form.text.isEmpty())
      continue;
    const QString& measure = form.measure.isEmpty() ? form.text : form.measure;
    if (metrics.horizontalAdvance(measure) <= width)
      return form.text;
    if (!form.elidable)
      continue;
    const QString shortened = metrics.elidedText(form.text, Qt::ElideMiddle, width);
    // The ellipsis is not counted as a kept character, so a shortened form needs four of the
    // name's own.
    if (shortened.size() - int(shortened.count(kEllipsis)) >= kTitleKeptChars)
      return shortened;
  }
  return {};
}

QString ScrolledTitle(const QString& shown, const QString& full, bool shownFits) {
  if (shownFits || shown.isEmpty())
    return full;
  // Cutting a surrogate pair in half would leave an invalid character at the front.
  return shown.mid(shown.front().isHighSurrogate() && shown.size() > 1 ? 2 : 1);
}
