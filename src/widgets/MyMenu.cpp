/*
 * Runs a popup menu whose rows are sized and painted here instead of by the platform style.
 * AppendMenu makes a QAction that holds the command id and a raw pointer to the caller's record,
 * if there is one. syncItems copies the record's kind to the action and measures the texts, after
 * an append and again when the menu is about to show. MenuItemStyle sizes the rows from the
 * resulting ItemWidth, and paintEvent draws the visible ones through DrawItem. The records are
 * read on showing and on painting, so they must outlive both.
 */
#include "widgets/MyMenu.h"

#include "widgets/ColorRef.h"
#include "widgets/MyMemDC.h"
#include "widgets/MyMessageBox.h"
#include "widgets/OwnerDrawState.h"
#include "widgets/SkinLayout.h"

#include "platform/WindowMessages.h"

#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

constexpr char kDataProperty[] = "vzMenuItemData";
constexpr int kSeparatorHeight = 4;
constexpr int kCheckSize = 14;
constexpr int kTextIndent = 12;

// Gives every item of a CMyMenu its fixed size and the menu no frame or margin, so the items
// tile the menu exactly as they are measured.
class MenuItemStyle : public QProxyStyle {
public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    const auto* menu = qobject_cast<const CMyMenu*>(widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The size Qt computed from the action's text and icon is ignored for menu rows; anything else
    // keeps the base style's answer.
    if (type != CT_MenuItem || !menu || !item)
      return QProxyStyle::sizeFromContents(type, option, size, widget);
    const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
    return MenuItemSize(separator ? kMenuItemSeparator : kMenuItemNormal, menu->ItemWidth(),
                        menu->ItemHeight());
  }
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
    case PM_MenuPanelWidth:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

QImage loadSkinBitmap(const QString& name) { return QImage(Skin::MainPath(name)); }

} // namespace

QSize MenuItemSize(int type, int itemWidth, int itemHeight) {
  switch (type) {
  case kMenuItemNormal: return QSize(itemWidth, itemHeight);
  case kMenuItemSeparator: return QSize(itemWidth, kSeparatorHeight);
  default: return QSize(0, 0);
  }
}

CMyMenu::CMyMenu(int itemWidth, int itemHeight, QWidget* parent)
    : QMenu(parent), m_background(loadSkinBitmap(QStringLiteral("MenuBK.bmp"))),
      m_check(loadSkinBitmap(QStringLiteral("MenuCheck.bmp"))), m_itemWidth(itemWidth),
      m_itemHeight(itemHeight) {
  init();
}

CMyMenu::CMyMenu(const QImage& background, int itemWidth, int itemHeight, QWidget* parent)
    : QMenu(parent), m_background(background),
      m_check(loadSkinBitmap(QStringLiteral("MenuCheck.bmp"))), m_itemWidth(itemWidth),
      m_itemHeight(itemHeight) {
  init();
}

CMyMenu::CMyMenu(const QString& backgroundFile, int itemWidth, int itemHeight, QWidget* parent)
    : QMenu(parent), m_check(loadSkinBitmap(QStringLiteral("MenuCheck.bmp"))),
      m_itemWidth(itemWidth), m_itemHeight(itemHeight) {
  const QString file =
      backgroundFile.isEmpty() ? Skin::MainPath(QStringLiteral("MenuBK.bmp")) : backgroundFile;
  // After a failed load the strip is null and 0 wide, so DrawItem starts the text area at the
  // row's left edge.
  if (!m_background.load(file))
    MyMessageBox::Show(QStringLiteral("Failed to load image! CMyMenu(LPCTSTR lpszBkImage, int "
                                      "nWidth, int nHeight)"),
                       QString());
  init();
}

void CMyMenu::init() {
  auto* style = new MenuItemStyle;
  style->setParent(this); // lives as long as the menu that uses it
  setStyle(style);
  // By default Qt merges neighbouring separators and hides those at the ends; here each one keeps
  // its own row.
  setSeparatorsCollapsible(false);
  connect(this, &QMenu::aboutToShow, this, &CMyMenu::syncItems);
}

BOOL CMyMenu::AppendMenu(UINT flags, UINT_PTR id, MenuItemData* data) {
  QAction* action = addAction(data ? data->text : QString());
  action->setData(QVariant::fromValue<qulonglong>(id));
  action->setProperty(kDataProperty, QVariant::fromValue<void*>(data));
  action->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
  // Must come before setChecked, which has no effect on an action that is not checkable.
  action->setCheckable((flags & MF_CHECKED) != 0);
  action->setChecked((flags & MF_CHECKED) != 0);
  // MF_SEPARATOR counts only without a record; with one, syncItems decides by the record's type.
  action->setSeparator(!data && (flags & MF_SEPARATOR) != 0);
  syncItems();
  return TRUE;
}

UINT CMyMenu::TrackPopupMenu(UINT flags, int x, int y, HWND owner) {
  const QAction* chosen = exec(QPoint(x, y));
  // Id 0 doubles as "nothing chosen", so an item with that id is never reported to the owner.
  const UINT id = chosen ? UINT(chosen->data().toULongLong()) : 0;
  if (id != 0 && owner && (flags & TPM_RETURNCMD) == 0)
    SendMessage(owner, WM_COMMAND, id, 0);
  return id;
}

QSize CMyMenu::MeasureItem(const MenuItemData* data) const {
  return MenuItemSize(data ? data->type : kMenuItemNormal, ItemWidth(), m_itemHeight);
}

// The strip is drawn unscaled at the left and clipped to the row; the text area begins where the
// strip ends and takes the rest of the width.
void CMyMenu::DrawItem(QPainter* painter, const QRect& item, const MenuItemData* data,
                       UINT state) const {
  painter->save();
  painter->setClipRect(item);
  painter->fillRect(item, ColorRefToQColor(MenuColor::Background));
  painter->drawImage(item.topLeft(), m_background);
  // The mark covers columns 2 to 15 of the row, counted from its left edge, and lies over the
  // strip.
  if ((state & ODS_CHECKED) && !m_check.isNull())
    painter->drawImage(item.topLeft() + QPoint(2, 2), m_check, QRect(0, 0, kCheckSize, kCheckSize));
  QRect text(item.left() + m_background.width(), item.top(), item.width() - m_background.width(),
             item.height());
  painter->fillRect(text, ColorRefToQColor(MenuColor::Background));
  text.adjust(1, 1, -1, -1);
  const int type = data ? data->type : kMenuItemNormal;
  const bool disabled = (state & (ODS_GRAYED | ODS_DISABLED)) != 0;
  const bool selected = (state & ODS_SELECTED) != 0;
  if (type == kMenuItemSeparator) {
    painter->setPen(ColorRefToQColor(MenuColor::Separator));
    // For a separator row at top 40 and height 4, the text area is at top 41 and height 2, so the
    // line is drawn at (82 + 2) / 2 = 42.
    const int middle = (2 * text.top() + text.height()) / 2;
    painter->drawLine(text.left(), middle, text.right(), middle);
  } else if (type == kMenuItemNormal) {
    if (selected && !disabled) {
      painter->setPen(ColorRefToQColor(MenuColor::SelectionFrame));
      painter->setBrush(ColorRefToQColor(MenuColor::SelectionFill));
      // With a one pixel pen drawRect covers one pixel more than the rectangle's width and height;
      // the adjustment keeps the frame inside the text area.
      painter->drawRect(text.adjusted(0, 0, -1, -1));
    }
    // Indented only after the highlight is drawn, so the highlight spans the whole text area.
    text.setLeft(text.left() + kTextIndent);
    // Disabled wins over selected: a grey item under the mouse keeps its grey text and gets no
    // highlight.
    const COLORREF colour = disabled   ? MenuColor::DisabledText
                            : selected ? MenuColor::SelectedText
                                       : MenuColor::Text;
    painter->setPen(ColorRefToQColor(colour));
    painter->setFont(font());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      data ? data->text : QString());
  }
  painter->restore();
}

// Returns the first match in menu order; with id 0 that is usually a separator.
QAction* CMyMenu::ItemAction(UINT_PTR id) const {
  for (QAction* action : actions())
    if (action->data().toULongLong() == id)
      return action;
  return nullptr;
}

MenuItemData* CMyMenu::ItemData(const QAction* action) {
  return action ? static_cast<MenuItemData*>(action->property(kDataProperty).value<void*>())
                : nullptr;
}

void CMyMenu::syncItems() {
  // Measured afresh each time, so the menu can become narrower again when records change.
  m_textWidth = 0;
  for (QAction* action : actions()) {
    const MenuItemData* data = ItemData(action);
    // Without a record the action keeps the separator flag and visibility it already has.
    if (!data)
      continue;
    action->setVisible(data->type != kMenuItemHidden);
    action->setSeparator(data->type == kMenuItemSeparator);
    // The indent is counted on both sides. A strip 24 wide and a text 100 wide give 24 + 24 + 100
    // = 148, which ItemWidth prefers to a requested 130; DrawItem then has 148 - 24 - 2 - 12 = 110
    // pixels for the text.
    if (data->type == kMenuItemNormal)
      m_textWidth = std::max(m_textWidth, m_background.width() + 2 * kTextIndent +
                                              fontMetrics().horizontalAdvance(data->text));
  }
}

UINT CMyMenu::itemState(QAction* action) const {
  UINT state = 0;
  if (action == activeAction())
    state |= ODS_SELECTED;
  if (!action->isEnabled())
    state |= ODS_GRAYED | ODS_DISABLED;
  if (action->isChecked())
    state |= ODS_CHECKED;
  return state;
}

// Replaces QMenu's own painting entirely; the base method is not called.
void CMyMenu::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(rect(), ColorRefToQColor(MenuColor::Background));
  for (QAction* action : actions()) {
    const QRect item = actionGeometry(action);
    if (!action->isVisible() || item.isEmpty() || !event->rect().intersects(item))
      continue;
    // Created per row inside the loop: its destructor copies the finished row to the menu, which
    // must happen while painter is still active. The buffer keeps the menu's coordinates, so the
    // row needs no shifting.
    CMyMemDC buffer(&painter, &item);
    DrawItem(buffer.painter(), item, ItemData(action), itemState(action));
  }
}
