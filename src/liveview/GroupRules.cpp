/*
 * Decides from plain values, without touching the store or the database: which menu entries are
 * greyed, which text refuses a group's fields, and how long a group still stays on screen. The
 * callers show the menus and texts and act on them.
 */
#include "liveview/GroupRules.h"

#include "device/TreeContext.h"
#include "foundation/TypedName.h"
#include "widgets/MyMenu.h"

std::vector<TREE_MENU_ITEM> GroupTreeMenu(bool hasMembers, int previewMode, int circle) {
  UINT preview = 0;
  // Playing the next group stays grey unless the group has members, the cyclic preview is on and
  // the group takes part in it.
  UINT next = MF_GRAYED;
  if (!hasMembers) {
    preview = MF_GRAYED;
  } else if (previewMode == kPreviewGroupCycle) {
    preview = MF_GRAYED;
    next = circle ? 0 : MF_GRAYED;
  }
  const UINT properties = hasMembers ? 0 : MF_GRAYED;
  return {{kTextPreviewGroup, ID_GROUP_PREVIEW, preview},
          {0, 0, MF_SEPARATOR},
          {kTextGroupProperties, ID_GROUP_PROPERTIES, properties},
          {kTextPlayGroupNext, ID_GROUP_PLAY_NEXT, next}};
}

std::vector<TREE_MENU_ITEM> GroupConfigMenu(bool groupNode, bool hasMembers) {
  if (!groupNode)
    return {{kTextRemoveFromGroup, ID_GROUP_REMOVE_CHANNEL, 0}};
  return {{kTextEditGroup, ID_GROUP_EDIT, 0},
          {0, 0, MF_SEPARATOR},
          {kTextClearGroup, ID_GROUP_CLEAR, hasMembers ? 0u : UINT(MF_GRAYED)}};
}

// The first fault wins, so the order decides which text the user sees. Both ends of the delay
// range, 10 and 10000, pass.
int CheckGroupFields(const GROUP_FIELDS& fields) {
  constexpr int kNameLimit = 32;
  if (fields.name.isEmpty())
    return kTextEnterGroupName;
  switch (JudgeTypedName(fields.name, kNameLimit)) {
  case NameFault::Illegal: return kTextIllegalChars;
  case NameFault::Invisible: return kInvisibleCharsText;
  case NameFault::TooLong: return kTextNameTooLong;
  case NameFault::None: break;
  }
  if (HasSameName(fields.otherNames, fields.name))
    return kTextNameExists;
  if (fields.delay < 10 || fields.delay > 10000)
    return kTextBadGroupDelay;
  return 0;
}

// An empty text gives one empty piece, not an empty list.
QStringList GroupLayoutPieces(const QString& text) { return text.split(','); }

// Whole seconds only: a dwell of 10 begun at 5000 has 1 left at 14999 and 0 at 15000. Later it
// goes negative, so callers compare with 0 by order, not equality.
std::int64_t DwellRemaining(int dwellSeconds, std::int64_t startTick, std::int64_t now) {
  return dwellSeconds - (now - startTick) / 1000;
}
