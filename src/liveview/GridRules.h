#pragma once
// The grid's small decisions, as pure functions: which window a cell holds, which stream a window
// shows, and where the selection goes when a window starts or stops showing a channel.

#include <QString>

#include <functional>
#include <vector>

class QFontMetrics;

// The grid has this many preview windows, whatever the layout.
inline constexpr int kPreviewWindows = 36;

// The window in a cell: cells past the last window hold the windows from 0 again.
int WindowOfCell(int cell);
// The page counter of the grid (page p shows windows p * count + i). A step lays out page `shown`
// and leaves the counter at `counter`; shown is -1 when nothing is laid out.
struct GRID_PAGE_STEP {
  int shown;
  int counter;
};
// The last page of a layout of count cells: ceil(36 / count) - 1.
int LastGridPage(int count);
// LayoutPage: the page before the counter (never below 0), the counter following it.
GRID_PAGE_STEP PreviousPageStep(int counter);
// LayoutNextPage: the page after the counter, nothing at the last page.
GRID_PAGE_STEP NextPageStep(int counter, int count);
// A size change lays out the current page again: from counter 0 by way of page 1 backwards,
// else one page back and then forwards.
GRID_PAGE_STEP ResizePageStep(int counter, int count);
// The stream a window shows: 1 main while the grid shows 4 windows or fewer or the window is
// maximised, else 0 sub.
int DisplayStreamFor(int windowCount, bool maximised);
// After a window began to show a channel: the next window (at most the last cell holding one of
// the 36 windows) when it does not
// play, else the first later one that does not; -1 when every later window plays.
int NextSelection(int index, int windowCount, const std::function<bool(int)>& plays);
// After a window stopped: the window after the nearest playing one from this index down, 0 when
// none plays. May be windowCount, which selects nothing.
int PreviousSelection(int index, const std::function<bool(int)>& plays);
// The window step places (1 next, -1 previous) from index among the windows of a layout of
// windowCount cells, wrapping at the last window.
int NeighbourWindow(int index, int windowCount, int step);
// The title of a window showing a channel: "device-channel", whatever the names hold.
QString PreviewTitle(const QString& device, const QString& channel);

// One tick of the title scrolling: the shown title less its first character (a pair of surrogates
// as one), or the full title again once the rest fits its room.
QString ScrolledTitle(const QString& shown, const QString& full, bool shownFits);

// One form of a window's title; an elidable form may be shortened in its middle to fit. A form
// with a measure fits where the measure fits, so that every window takes the same form.
struct TITLE_FORM {
  QString text;
  bool elidable = false;
  QString measure;
};
// A window's title forms, longest first. A window that shows a channel: its whole title, the
// channel's name (shortened if need be), then its number; an empty one: label and number
// ("Window 12"), then the number, each measured with the largest window number.
std::vector<TITLE_FORM> ChannelTitleForms(const QString& title, const QString& channel, int number);
std::vector<TITLE_FORM> EmptyTitleForms(const QString& label, int number);
// The first form that fits in width pixels whole; an elidable form that does not fit is taken
// shortened when it keeps at least kTitleKeptChars of its characters. Empty when nothing fits.
inline constexpr int kTitleKeptChars = 4;
QString FitTitle(const std::vector<TITLE_FORM>& forms, const QFontMetrics& metrics, int width);
