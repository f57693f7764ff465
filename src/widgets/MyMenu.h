#pragma once
// The popup of the system's context menus: every item is drawn by the menu over the skin's
// background strip "main/MenuBK.bmp" in the dark-blue menu colours, with the check mark
// "main/MenuCheck.bmp". Each item carries a MenuItemData record with its text and kind; the
// caller owns the records and keeps them while the menu shows.
//
//   CMyMenu menu(130, 20);
//   menu.AppendMenu(MF_OWNERDRAW, 1001, &items[0]);
//   menu.AppendMenu(MF_OWNERDRAW | MF_GRAYED, 1002, &items[1]);
//   UINT chosen = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, owner);

#include "platform/WinTypes.h"

#include <QImage>
#include <QMenu>
#include <QString>

#include <algorithm>

inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// A chosen menu command: wParam is the command id, lParam 0.
inline constexpr UINT WM_COMMAND = 0x0111;

inline constexpr int kMenuItemHidden = -1;
inline constexpr int kMenuItemSeparator = 0;
inline constexpr int kMenuItemNormal = 1;

struct MenuItemData {
  MenuItemData() = default;
  MenuItemData(const QString& itemText, int itemType) : text(itemText), type(itemType) {}
  virtual ~MenuItemData() = default;

  QString text;
  int type = kMenuItemNormal; // kMenuItemNormal, kMenuItemSeparator or kMenuItemHidden
};

namespace MenuColor {
inline constexpr COLORREF Background = 0x8F5024;
inline constexpr COLORREF Separator = 0xB8C2C5;
inline constexpr COLORREF SelectionFill = 0xE7CBBD;
inline constexpr COLORREF SelectionFrame = 0xC56A31;
inline constexpr COLORREF Text = 0xFFFFFF;
inline constexpr COLORREF SelectedText = 0x000000;
inline constexpr COLORREF DisabledText = 0xC0C0C0;
} // namespace MenuColor

// An item of the kind in a menu of the item size: the item size, 4 high for a separator, no
// size when hidden.
QSize MenuItemSize(int type, int itemWidth, int itemHeight);

class CMyMenu : public QMenu {
  Q_OBJECT

public:
  // Loads the skin's background strip and check mark; a missing image is simply not drawn.
  CMyMenu(int itemWidth, int itemHeight, QWidget* parent = nullptr);
  CMyMenu(const QImage& background, int itemWidth, int itemHeight, QWidget* parent = nullptr);
  // An empty file name takes the skin's strip; a strip that does not load is reported in a box.
  CMyMenu(const QString& backgroundFile, int itemWidth, int itemHeight, QWidget* parent = nullptr);

  // Appends an item with its command id (0 for separators) and its record (may be null: a plain
  // item, or a separator with MF_SEPARATOR). MF_GRAYED or MF_DISABLED: shown grey, not chosen.
  BOOL AppendMenu(UINT flags, UINT_PTR id, MenuItemData* data);
  // Shows the menu with its top-left corner at the screen point and waits for the choice: the
  // chosen command id, 0 when the menu was closed without one. Unless TPM_RETURNCMD is given, a
  // chosen command is also sent to the owner as WM_COMMAND.
  UINT TrackPopupMenu(UINT flags, int x, int y, HWND owner = {});

  QSize MeasureItem(const MenuItemData* data) const;
  // Draws one item into the rectangle in the state bits (ODS_SELECTED, ODS_GRAYED,
  // ODS_DISABLED, ODS_CHECKED).
  void DrawItem(QPainter* painter, const QRect& item, const MenuItemData* data, UINT state) const;

  QAction* ItemAction(UINT_PTR id) const;
  static MenuItemData* ItemData(const QAction* action);
  // The width asked for, widened to the longest item text: no text is ever cut.
  int ItemWidth() const { return std::max(m_itemWidth, m_textWidth); }
  int ItemHeight() const { return m_itemHeight; }
  const QImage& Background() const { return m_background; }
  const QImage& CheckMark() const { return m_check; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void init();
  // Item kinds live in the callers' records: visibility and separators follow them on showing.
  void syncItems();
  UINT itemState(QAction* action) const;

  QImage m_background;
  QImage m_check;
  int m_itemWidth = 0;
  int m_textWidth = 0;
  int m_itemHeight = 0;
};
