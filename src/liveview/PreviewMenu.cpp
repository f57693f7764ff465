/*
 * Turns the state of a preview window into a list of menu items, and widens a menu whose texts
 * need more room. Neither function shows a menu or keeps any state.
 */
#include "liveview/PreviewMenu.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

using namespace PreviewCommand;

int FittingMenuWidth(int width, const std::vector<QString>& texts) {
  // The check strip, the text's indent and a margin on the right.
  constexpr int kAroundText = 48;
  // Measured in the font Qt uses for QMenu: a text 150 pixels wide needs 198, so a width of 180
  // grows to 198. Without texts the given width stays.
  const QFontMetrics metrics(QApplication::font("QMenu"));
  for (const QString& text : texts)
    width = std::max(width, metrics.horizontalAdvance(text) + kAroundText);
  return width;
}

PREVIEW_MENU PreviewMenuItems(const PREVIEW_MENU_STATE& s) {
  PREVIEW_MENU menu;
  const auto add = [&](UINT id, int text, bool checked = false, bool grayed = false) {
    menu.items.push_back({id, text, checked, grayed, false});
  };
  // The transfer case must be tested first, as the next branch would also accept it and offer the
  // full menu.
  if (s.playing && s.channel && s.transfer) {
    menu.itemWidth = 180;
    menu.itemHeight = 21;
    add(Snapshot, 10112);
  } else if (s.playing && s.channel) {
    menu.itemWidth = 180;
    menu.itemHeight = 21;
    menu.items.push_back({Stream0, 10399, s.stream == 0, false, true});
    menu.items.push_back({Stream1, 10410, s.stream == 1, false, true});
    // Without a connection the items that need one turn grey; the stream choices and both close
    // items stay usable.
    const bool off = !s.connected;
    add(Snapshot, 10112, false, off);
    add(TimedCapture, 11270, s.timedCapture, off);
    add(Sound, 10113, s.sound, off);
    add(Talk, 10242, s.talk, off);
    add(LocalRecord, 10111, s.recording, off);
    add(RecordAll, 11216, s.recordAll, off);
    add(Close, 10243);
    add(CloseAll, 10311);
    // Reconfiguring a device is device administration: without that right the item is grey.
    add(RemoteConfig, 10629, false, !s.configRight);
    add(TitleStrips, 10246, s.titleStrip);
  } else if (!s.playing) {
    menu.itemWidth = 165;
    menu.itemHeight = 20;
    add(TitleStrips, 10246, s.titleStrip);
  } else {
    // Playing without a channel gives the empty menu, even in full screen.
    return {};
  }
  if (s.fullScreen)
    add(LeaveFullScreen, 10247);
  return menu;
}
