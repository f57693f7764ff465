/*
 * Builds a QMenu that measures and draws its own rows with images. Each row exists twice, as a
 * record in m_items and as a QAction, in the same order: insertAt and takeItem change both,
 * syncAction copies texts and ResyncItems repairs a mismatch. setImage puts a picture either into
 * the record or into lists shared by the process, and itemImage finds it again for painting. The
 * style asks MeasureItem for sizes, paintEvent calls DrawItem, and FlatStyle picks the look for
 * both. The record of a popup holds the submenu's pointer as its command id.
 */
#include "widgets_aux/BitmapMenu.h"

#include "widgets_aux/BitmapMenuMemDC.h"
#include "widgets_aux/BitmapMenuToolBar.h"
#include "widgets_aux/NumberedResources.h"
#include "widgets_aux/SysColors.h"

#include "platform/SettingsStore.h"
#include "widgets/OwnerDrawState.h"
#include "widgets/PaintHelpers.h"
#include "widgets/TransparentBitmap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSet>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// State shared by all menus of the process. sharedImages and sharedCommands run in parallel: entry
// i of one belongs to entry i of the other, so both must grow together. popups holds the menus
// that were inserted as submenus.
struct ProcessState {
  int versionCode = 1;
  int themedXPMode = 1;
  int otherMode = 0;
  std::optional<bool> classicTheme;
  QSet<const QMenu*> popups;
  QSize sharedSize;
  QList<QImage> sharedImages;
  QList<UINT_PTR> sharedCommands;
};

ProcessState& state() {
  // Created on first use, so menus built during static initialisation find it ready.
  static ProcessState s;
  return s;
}

QFont menuFont() { return QApplication::font("QMenu"); }

int textExtent(const QString& whole, int imageWidth) {
  const QFontMetrics fm(menuFont());
  CBitmapMenuData d;
  d.text = whole;
  QString label = d.Label();
  // Removes mnemonic marks but keeps a doubled one as a single character: "&Open" is measured as
  // "Open" and "Save && Exit" as "Save & Exit".
  label.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  const QString accel = d.Accelerator();
  int extent = fm.horizontalAdvance(label);
  if (!accel.isEmpty()) // the tab spans the image column the accelerator keeps free
    extent +=
        imageWidth + fm.horizontalAdvance(QStringLiteral("    ")) + fm.horizontalAdvance(accel);
  return extent;
}

// Item sizes come from the menu's measuring, without frames or margins around the items.
class BitmapMenuStyle : public QProxyStyle {
public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    const auto* menu = qobject_cast<const CBitmapMenu*>(widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !menu || !item)
      return QProxyStyle::sizeFromContents(type, option, size, widget);
    // The style sees just the option, so a temporary record with the text and the separator flag
    // stands in for the real one. These are the two things MeasureItem reads.
    CBitmapMenuData d;
    d.text = item->text;
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
      d.flags = MF_SEPARATOR;
    return menu->MeasureItem(d);
  }
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // With these margins at zero the rows fill the menu from edge to edge, and the sizes from
    // MeasureItem are the sizes drawn.
    switch (metric) {
    case PM_MenuPanelWidth:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

QColor lighten(double f, const QColor& c) {
  return ColorRefToQColor(CBitmapMenu::LightenColour(f, QColorToColorRef(c)));
}

bool isBackgroundPixel(QRgb p) { return qAlpha(p) == 0; }

// The image drawn on the button face, so that derived images see the face where it shows.
QImage onFace(const QImage& image) {
  // Half transparent pixels are blended with the button face here, while fully transparent ones
  // are set back to 0 afterwards, so later steps can still tell background from picture.
  QImage out(image.size(), QImage::Format_ARGB32);
  out.fill(GetSysColor(COLOR_BTNFACE));
  QPainter p(&out);
  p.drawImage(0, 0, image);
  p.end();
  // Keep the transparency of the original.
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x)
      if (isBackgroundPixel(image.pixel(x, y)))
        out.setPixel(x, y, 0);
  return out;
}

QImage recolour(const QImage& image, const std::function<QRgb(QRgb)>& fn) {
  QImage out = onFace(image);
  const QRgb face = GetSysColor(COLOR_BTNFACE).rgb();
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = out.pixel(x, y);
      // Pixels in the face colour are left alone along with the transparent ones, so fn changes
      // just the drawn part of the picture.
      if (qAlpha(p) != 0 && (p | 0xFF000000u) != (face | 0xFF000000u))
        out.setPixel(x, y, fn(p));
    }
  return out;
}

QImage silhouetteOf(const QImage& image, const std::function<bool(QRgb)>& background,
                    const QColor& colour) {
  QImage out(image.size(), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!background(image.pixel(x, y)))
        out.setPixel(x, y, colour.rgb());
  return out;
}

void paintEmbossed(QPainter* p, QPoint at, const QImage& image,
                   const std::function<bool(QRgb)>& background) {
  // The light copy goes first, one pixel down and right; the shadow copy then covers most of it
  // and leaves a light edge. In the other order the light copy would hide the shadow.
  p->drawImage(at + QPoint(1, 1), silhouetteOf(image, background, GetSysColor(COLOR_BTNHIGHLIGHT)));
  p->drawImage(at, silhouetteOf(image, background, GetSysColor(COLOR_BTNSHADOW)));
}

// Stores a command's images side by side and returns the index of the first. In the flat look
// these are the image, its lighter form and its silhouette: the first command takes entries 0 to
// 2, the next starts at 3. Entries are replaced but not removed, so an index kept in a record
// stays good.
int addToShared(UINT_PTR command, const QImage& image, bool flat) {
  ProcessState& s = state();
  if (s.sharedSize.isEmpty())
    s.sharedSize = image.size();
  QList<QImage> entries{image};
  if (flat)
    entries << CBitmapMenu::MakeLighterImage(image) << CBitmapMenu::MakeSilhouetteImage(image);
  const int at = int(s.sharedCommands.indexOf(command));
  if (at < 0) {
    for (const QImage& e : entries) {
      s.sharedImages << e;
      s.sharedCommands << command;
    }
    return int(s.sharedImages.size() - entries.size());
  }
  s.sharedImages[at] = image;
  // A command first stored with a single image has no room for the two derived ones. The test on
  // the command keeps them from overwriting the next command's entries.
  for (int i = 1; i < entries.size(); ++i)
    if (at + i < s.sharedCommands.size() && s.sharedCommands[at + i] == command)
      s.sharedImages[at + i] = entries[i];
  return at;
}

// makeAction puts the command id here, or the submenu's pointer for a popup; ResyncItems pairs
// actions with records by it.
UINT_PTR actionId(const QAction* a) { return UINT_PTR(a->data().toULongLong()); }

} // namespace

// The label ends at the first tab and the accelerator starts after the last one: "Open\tCtrl+O"
// gives "Open" and "Ctrl+O". Text without a tab has an empty accelerator.
QString CBitmapMenuData::Label() const { return text.section('\t', 0, 0); }

QString CBitmapMenuData::Accelerator() const {
  const int tab = int(text.lastIndexOf('\t'));
  return tab < 0 ? QString() : text.mid(tab + 1);
}

CBitmapMenu::CBitmapMenu(QWidget* parent) : QMenu(parent) {
  auto* style = new BitmapMenuStyle;
  // setStyle does not take ownership, so the menu becomes the style's parent and deletes it.
  style->setParent(this);
  setStyle(style);
  // QMenu would otherwise hide separators that follow each other or stand at the ends, while each
  // record here is meant to keep its row.
  setSeparatorsCollapsible(false);
}

CBitmapMenu::~CBitmapMenu() { DestroyMenu(); }

// Reduces a version to a small code. Two codes matter to the drawing: 7, from 5.1 without the high
// bit, is what IsThemedXP asks for, and 0, from a major below 4 with the high bit, makes
// MeasureItem leave the text out. Unlisted versions give 1 without the high bit and 2 with it.
int CBitmapMenu::WindowsVersionCodeOf(bool highBit, int major, int minor) {
  if (highBit) {
    if (major < 4)
      return 0;
    if (major == 4 && minor == 10)
      return 3;
    if (major == 4 && minor == 90)
      return 4;
    return 2;
  }
  if (major == 4)
    return 5;
  if (major == 5 && minor == 0)
    return 6;
  if (major == 5 && minor == 1)
    return 7;
  return 1;
}

int CBitmapMenu::WindowsVersionCode() { return state().versionCode; }
void CBitmapMenu::SetWindowsVersionCode(int code) { state().versionCode = code; }

bool CBitmapMenu::IsClassicThemeName(const QString& themeFile) {
  return themeFile.endsWith(QStringLiteral("Windows Classic.theme"), Qt::CaseInsensitive);
}

bool CBitmapMenu::IsClassicTheme() {
  // The settings are read once and the answer is kept for the life of the process, so a later
  // theme change is not noticed. A missing key counts as not classic.
  if (!state().classicTheme) {
    QString theme;
    const bool found = SettingsStore::RegQueryString(
        QStringLiteral("Software\\Microsoft\\Plus!\\Themes\\Current"), QString(), &theme);
    state().classicTheme = found && IsClassicThemeName(theme.left(260));
  }
  return *state().classicTheme;
}

bool CBitmapMenu::IsThemedXP() { return WindowsVersionCode() == 7 && !IsClassicTheme(); }
int CBitmapMenu::ThemedXPDrawMode() { return state().themedXPMode; }
int CBitmapMenu::OtherDrawMode() { return state().otherMode; }

void CBitmapMenu::SetDrawModes(int themedXP, int other) {
  state().themedXPMode = themedXP;
  state().otherMode = other;
}

// Each of the two environments has its own draw mode, and mode 1 means flat. With the initial
// values, version code 1 and other mode 0, menus are drawn in the classic look.
bool CBitmapMenu::FlatStyle() { return (IsThemedXP() ? ThemedXPDrawMode() : OtherDrawMode()) == 1; }

COLORREF CBitmapMenu::LightenColour(double f, COLORREF c) {
  // A factor outside the range above 0 up to 1 returns the colour unchanged. Otherwise each
  // channel moves that share of the way to 255, cut to a whole number: 100 with 0.3 becomes 146,
  // and a factor of 1 gives white.
  if (f <= 0 || f > 1)
    return c;
  auto ch = [f](int v) { return int(v + f * (255 - v)); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

COLORREF CBitmapMenu::DarkenColour(double f, COLORREF c) {
  // The same range check as for lightening, but the channels move towards 0: 200 with 0.25 becomes
  // 150, and a factor of 1 gives black.
  if (f <= 0 || f > 1)
    return c;
  auto ch = [f](int v) { return int(v - f * v); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

int CBitmapMenu::MenuLineHeight() { return std::max(19, QFontMetrics(menuFont()).height() + 4); }

// For an image of 16 x 15, a text of 60 and a line of 19, the flat look gives 60 + 16 + 7 + 8 = 91
// by 22 and the classic look 60 + 32 + 1 = 93 by 19. A flat separator is the larger of 9 and 11
// high. Separators ask for no width and take that of the other rows.
QSize CBitmapMenu::MeasureItemSize(bool separator, bool flat, QSize image, int textExtent,
                                   int menuLine) {
  const int extra = flat ? 7 : 4;
  if (separator)
    return QSize(0, std::max(menuLine / 2, (image.height() + extra) / 2));
  const int width = textExtent + (flat ? image.width() + extra + 8 : 2 * image.width() + 1);
  return QSize(width, std::max(menuLine, image.height() + extra));
}

QSize CBitmapMenu::MeasureItem(const CBitmapMenuData& item) const {
  const bool separator = item.flags & MF_SEPARATOR;
  const int extent = WindowsVersionCode() == 0 ? 0 : textExtent(item.text, m_imageSize.width());
  return MeasureItemSize(separator, FlatStyle(), m_imageSize, extent, MenuLineHeight());
}

// --- building -----------------------------------------------------------------------------

QImage CBitmapMenu::maskedBitmap(const QImage& bitmap) const {
  // Images are keyed with the toolbar's background once one was set, otherwise with the system's
  // button face.
  const COLORREF key =
      m_useToolbarBackground ? m_toolbarBackground : QColorToColorRef(GetSysColor(COLOR_BTNFACE));
  return WithTransparentColor(bitmap, ColorRefToQColor(key).rgb());
}

// Replaces the record's picture. The old one is dropped first, so an empty image or a failed load
// leaves the row without a picture. Resource images go to the shared lists under the command id;
// the other sources give the record a list of its own with one entry.
void CBitmapMenu::setImage(CBitmapMenuData* record, const MenuItemImage& image) {
  record->images.reset();
  record->imageIndex = record->sharedIndex = record->ownImage = -1;
  if (image.empty())
    return;
  // The image is put into a new list, so the caller's list need not outlive the call;
  // LoadImagesFromToolbarBar passes a local one.
  auto own = [record](const QImage& img) {
    record->images = std::make_unique<CMenuImageList>();
    record->images->size = img.size();
    record->images->images << img;
    record->imageIndex = 0;
    record->ownImage = 0;
  };
  if (image.resourceId >= 0) {
    const QImage strip = LoadImageResource(ResourceKind::Bitmap, UINT(image.resourceId));
    if (strip.isNull())
      return;
    int index = 0;
    if (const auto toolbar = FindToolbarTemplate(ResourceName(UINT(image.resourceId)))) {
      // The position of the command in the toolbar picks the cell of the strip: index 2 with
      // images 16 wide starts at x 32. A command the toolbar lacks, or a bitmap without a toolbar,
      // uses the first cell.
      const int at = CBitmapMenuToolBar::ImageIndexOf(*toolbar, WORD(record->commandId));
      index = std::max(0, at);
    }
    const QImage cell = strip.copy(index * m_imageSize.width(), 0, m_imageSize.width(),
                                   std::min(strip.height(), m_imageSize.height()));
    record->sharedIndex = addToShared(record->commandId, maskedBitmap(cell), FlatStyle());
  } else if (image.list) {
    if (image.index >= 0 && image.index < image.list->images.size())
      own(image.list->images[image.index]);
  } else if (!image.bitmap.isNull()) {
    own(maskedBitmap(image.bitmap));
  } else if (image.swatch) {
    QImage swatch(m_imageSize, QImage::Format_ARGB32);
    swatch.fill(image.fill);
    QPainter p(&swatch);
    p.setPen(image.pen);
    // drawRect draws its right and bottom lines one pixel beyond the rectangle's size, so the
    // rectangle is shrunk to keep the frame inside the swatch.
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    own(swatch);
  }
}

std::unique_ptr<CBitmapMenuData> CBitmapMenu::makeRecord(const QString& text, UINT flags,
                                                         UINT_PTR id, const MenuItemImage& image) {
  auto record = std::make_unique<CBitmapMenuData>();
  record->text = text;
  record->commandId = id;
  record->flags = flags | MF_OWNERDRAW;
  // An id of 0 makes a separator whatever the flags say. Popups escape this because AppendItem and
  // InsertItem pass the popup's pointer as the id.
  if (id == 0)
    record->flags = MF_SEPARATOR | (flags & MF_BYPOSITION) | MF_OWNERDRAW;
  setImage(record.get(), image);
  return record;
}

QAction* CBitmapMenu::makeAction(const CBitmapMenuData& record, CBitmapMenu* popup) {
  auto* action = new QAction(record.text, this);
  if (popup)
    action->setMenu(popup);
  action->setSeparator(record.flags & MF_SEPARATOR);
  action->setData(QVariant::fromValue<qulonglong>(record.commandId));
  // Either flag disables the row. From here on the action holds the live enabled and checked
  // states, and paintEvent reads them from it.
  action->setEnabled((record.flags & (MF_GRAYED | MF_DISABLED)) == 0);
  action->setCheckable(true);
  action->setChecked(record.flags & MF_CHECKED);
  return action;
}

// The one place where rows are added; it keeps m_items and actions() equal in length and order. A
// position out of range, such as the -1 of AppendItem, means the end. For a popup the command id
// must be set before makeAction runs, because the action takes its data from it.
BOOL CBitmapMenu::insertAt(int position, std::unique_ptr<CBitmapMenuData> record,
                           CBitmapMenu* popup) {
  if (position < 0 || position > ItemCount())
    position = ItemCount();
  if (popup) {
    record->flags |= MF_POPUP;
    record->commandId = UINT_PTR(popup);
    if (popup->parent() != this)
      popup->setParent(this, popup->windowFlags());
    m_subMenus.push_back(popup);
    state().popups.insert(popup);
    if (m_fromResource) // the top level of a loaded menu stays ordinary
      record->flags &= ~MF_OWNERDRAW;
  }
  QAction* action = makeAction(*record, popup);
  const QList<QAction*> existing = actions();
  insertAction(position < existing.size() ? existing[position] : nullptr, action);
  m_items.insert(m_items.begin() + position, std::move(record));
  return TRUE;
}

BOOL CBitmapMenu::AppendItem(const QString& text, UINT flags, UINT_PTR id,
                             const MenuItemImage& image, CBitmapMenu* popup) {
  return insertAt(-1, makeRecord(text, flags, popup ? UINT_PTR(popup) : id, image), popup);
}

BOOL CBitmapMenu::InsertItem(UINT position, const QString& text, UINT flags, UINT_PTR id,
                             const MenuItemImage& image, CBitmapMenu* popup) {
  // By position the row goes into this menu. Otherwise position is a command id, and the row goes
  // before that command in whichever submenu holds it. That menu also builds the record, so its
  // own image size and background apply.
  if (flags & MF_BYPOSITION)
    return insertAt(int(position), makeRecord(text, flags, popup ? UINT_PTR(popup) : id, image),
                    popup);
  int at = 0;
  CBitmapMenu* menu = LocateCommand(position, &at);
  if (!menu)
    return FALSE;
  return menu->insertAt(at, menu->makeRecord(text, flags, popup ? UINT_PTR(popup) : id, image),
                        popup);
}

void CBitmapMenu::syncAction(int index) {
  QAction* action = actions().value(index);
  if (action)
    action->setText(m_items[size_t(index)]->text);
}

// Changes each matching row in the whole tree, not just the first. Popups are skipped because
// their id is a pointer that could equal a command by chance. A null text keeps the old one, but
// an empty image removes the picture.
BOOL CBitmapMenu::ChangeItem(UINT_PTR id, const QString* text, const MenuItemImage& image) {
  BOOL changed = FALSE;
  for (int i = 0; i < ItemCount(); ++i) {
    CBitmapMenuData* record = m_items[size_t(i)].get();
    if (record->commandId == id && !(record->flags & MF_POPUP)) {
      if (text)
        record->text = *text;
      setImage(record, image);
      syncAction(i);
      changed = TRUE;
    }
  }
  for (CBitmapMenu* sub : m_subMenus)
    changed = sub->ChangeItem(id, text, image) || changed;
  update();
  return changed;
}

BOOL CBitmapMenu::SetItemImageByText(const QString& text, const QString& newText, int bitmapId) {
  CBitmapMenuData* record = FindItemDataByText(text);
  if (!record)
    return FALSE;
  record->text = newText;
  setImage(record, MenuItemImage::Resource(bitmapId));
  // The record was found by text, so its menu is looked up again by command id to update the right
  // action.
  for (CBitmapMenu* menu = this; menu;) {
    int at = 0;
    menu = menu->LocateCommand(record->commandId, &at);
    if (menu) {
      menu->syncAction(at);
      break;
    }
  }
  return TRUE;
}

CBitmapMenu* CBitmapMenu::AppendPopup(const QString& text) {
  auto* popup = new CBitmapMenu(this);
  // The popup shares the check images and takes over the image size as they are now; later changes
  // to this menu do not reach it.
  popup->m_checkImages = m_checkImages;
  popup->m_imageSize = m_imageSize;
  AppendItem(text, MF_POPUP, 0, {}, popup);
  return popup;
}

// Removes a row from both lists; the callers have checked the position. A popup leaves the
// process-wide set and m_subMenus before it is emptied, so no search can reach it, and its own
// deletion waits for the event loop.
void CBitmapMenu::takeItem(int position, bool destroy) {
  std::unique_ptr<CBitmapMenuData> record = std::move(m_items[size_t(position)]);
  m_items.erase(m_items.begin() + position);
  QAction* action = actions().value(position);
  if (record->flags & MF_POPUP) {
    auto* popup = reinterpret_cast<CBitmapMenu*>(record->commandId);
    state().popups.remove(popup);
    std::erase(m_subMenus, popup);
    popup->DestroyMenu();
    popup->deleteLater();
  }
  removeAction(action);
  delete action;
  (void)destroy; // a removed popup has nothing left to keep: both forms free it
}

BOOL CBitmapMenu::RemoveMenu(int position) {
  if (position < 0 || position >= ItemCount())
    return FALSE;
  takeItem(position, false);
  return TRUE;
}

BOOL CBitmapMenu::DeleteMenu(int position) {
  if (position < 0 || position >= ItemCount())
    return FALSE;
  takeItem(position, true);
  return TRUE;
}

int CBitmapMenu::removeByText(const QString& text, int kind, bool destroy) {
  const int at = FindPositionByText(text);
  if (at < 0)
    return -1;
  takeItem(at, destroy);
  // Kind 1 or 2 also removes the row before the match, and kind 3 the two before it. A match at 5
  // with kind 3 takes 5, 4 and 3. Going downwards keeps the remaining positions right, and the
  // loop stops at the start of the menu.
  const int before = kind == 3 ? 2 : (kind == 1 || kind == 2) ? 1 : 0;
  for (int i = 1; i <= before && at - i >= 0; ++i)
    takeItem(at - i, destroy);
  return at;
}

int CBitmapMenu::RemoveByText(const QString& text, int kind) {
  return removeByText(text, kind, false);
}
int CBitmapMenu::DeleteByText(const QString& text, int kind) {
  return removeByText(text, kind, true);
}

// Empties the menu and deletes its submenus at once, depth first. Each submenu's destructor comes
// here a second time and finds its lists empty. The menu can be filled again afterwards, as
// LoadMenu does.
void CBitmapMenu::DestroyMenu() {
  state().popups.remove(this);
  for (CBitmapMenu* sub : m_subMenus) {
    state().popups.remove(sub);
    sub->DestroyMenu();
    delete sub;
  }
  m_subMenus.clear();
  m_items.clear();
  for (QAction* a : actions()) {
    removeAction(a);
    delete a;
  }
  // The submenus are gone by now, so a count of one means no other menu uses these images;
  // otherwise this menu keeps its share.
  if (m_checkImages.use_count() == 1)
    m_checkImages.reset();
  m_fromResource = false;
}

// --- finding ------------------------------------------------------------------------------

CBitmapMenuData* CBitmapMenu::FindItemData(UINT_PTR id) {
  int at = 0;
  CBitmapMenu* menu = LocateCommand(id, &at);
  return menu ? menu->m_items[size_t(at)].get() : nullptr;
}

// Searches this menu first and then its submenus, depth first. It reports the first match along
// with its position in the menu returned, and leaves position unwritten when nothing matches.
CBitmapMenu* CBitmapMenu::LocateCommand(UINT_PTR id, int* position) {
  for (int i = 0; i < ItemCount(); ++i)
    if (m_items[size_t(i)]->commandId == id && !(m_items[size_t(i)]->flags & MF_POPUP)) {
      *position = i;
      return this;
    }
  for (CBitmapMenu* sub : m_subMenus)
    if (CBitmapMenu* found = sub->LocateCommand(id, position))
      return found;
  return nullptr;
}

CBitmapMenuData* CBitmapMenu::FindItemDataByText(const QString& text) {
  // The whole text has to match, with mnemonic marks and the accelerator after the tab. Popup rows
  // count as well.
  for (auto& record : m_items)
    if (record->text == text)
      return record.get();
  for (CBitmapMenu* sub : m_subMenus)
    if (CBitmapMenuData* found = sub->FindItemDataByText(text))
      return found;
  return nullptr;
}

CBitmapMenu* CBitmapMenu::FindOwnPopupByText(const QString& text) {
  for (auto& record : m_items)
    if ((record->flags & MF_POPUP) && record->text == text)
      return reinterpret_cast<CBitmapMenu*>(record->commandId);
  return nullptr;
}

CBitmapMenu* CBitmapMenu::FindPopupByText(const QString& text) {
  if (CBitmapMenu* own = FindOwnPopupByText(text))
    return own;
  for (CBitmapMenu* sub : m_subMenus)
    if (CBitmapMenu* found = sub->FindPopupByText(text))
      return found;
  return nullptr;
}

int CBitmapMenu::FindPositionByText(const QString& text) const {
  for (int i = 0; i < ItemCount(); ++i)
    if (m_items[size_t(i)]->text == text)
      return i;
  return -1;
}

BOOL CBitmapMenu::GetItemText(int index, QString* text) const {
  if (index < 0 || index >= ItemCount())
    return FALSE;
  *text = m_items[size_t(index)]->text;
  return TRUE;
}

BOOL CBitmapMenu::SetItemText(int index, const QString& text) {
  if (index < 0 || index >= ItemCount())
    return FALSE;
  m_items[size_t(index)]->text = text;
  syncAction(index);
  return TRUE;
}

CBitmapMenuData* CBitmapMenu::Item(int index) const {
  return index >= 0 && index < ItemCount() ? m_items[size_t(index)].get() : nullptr;
}

CBitmapMenu* CBitmapMenu::SubMenu(int index) const {
  const CBitmapMenuData* record = Item(index);
  return record && (record->flags & MF_POPUP) ? reinterpret_cast<CBitmapMenu*>(record->commandId)
                                              : nullptr;
}

// --- settings and images ------------------------------------------------------------------

void CBitmapMenu::SetImageSize(int width, int height) { m_imageSize = QSize(width, height); }

// Affects images masked from now on; those already stored keep the transparency they got.
void CBitmapMenu::SetToolbarBackground(COLORREF colour) {
  m_toolbarBackground = colour;
  m_useToolbarBackground = true;
}

BOOL CBitmapMenu::SetCheckImages(int normalId, int selectedId) {
  // The old pair goes first, so any failure leaves the menu without check images and the painted
  // tick is used.
  m_checkImages.reset();
  if (normalId < 1 || selectedId < 1)
    return FALSE;
  const QImage normal = LoadImageResource(ResourceKind::Bitmap, UINT(normalId));
  const QImage selected = LoadImageResource(ResourceKind::Bitmap, UINT(selectedId));
  if (normal.isNull() || selected.isNull())
    return FALSE;
  auto list = std::make_shared<CMenuImageList>();
  list->size = normal.size();
  // The order matters: drawClassicItem takes entry 0 for a normal row and entry 1 for a selected
  // one.
  list->images << maskedBitmap(normal) << maskedBitmap(selected);
  m_checkImages = list;
  return TRUE;
}

BOOL CBitmapMenu::LoadImagesFromToolbarBar(CBitmapMenuToolBar* toolbar) {
  if (!toolbar || toolbar->Bitmap().isNull())
    return FALSE;
  const QSize button = toolbar->ImageSize();
  // The image size only grows here, so rows stay large enough for images set earlier.
  m_imageSize = m_imageSize.expandedTo(button);
  CMenuImageList list;
  list.size = button;
  const QImage bitmap = maskedBitmap(toolbar->Bitmap());
  for (int i = 0; i * button.width() < bitmap.width(); ++i)
    list.images << bitmap.copy(i * button.width(), 0, button.width(), button.height());
  const QList<WORD> commands = toolbar->Commands();
  int image = 0;
  for (WORD command : commands) {
    // Command 0 is a gap in the toolbar and has no cell in the strip. With commands 10, 0, 11 the
    // images 0 and 1 go to 10 and 11. A command missing from the menu still uses up its cell.
    if (command == 0)
      continue;
    if (FindItemData(command))
      ChangeItem(command, nullptr, MenuItemImage::FromList(&list, image));
    ++image;
  }
  return TRUE;
}

BOOL CBitmapMenu::LoadToolbarImages(UINT toolbarId) {
  QWidget* owner = QApplication::activeWindow();
  CBitmapMenuToolBar toolbar(owner);
  if (!toolbar.LoadToolBar(toolbarId))
    return FALSE;
  return LoadImagesFromToolbarBar(&toolbar);
}

QImage CBitmapMenu::MakeLighterImage(const QImage& image) {
  return recolour(image, [](QRgb p) { return lighten(0.3, QColor(p)).rgb(); });
}

QImage CBitmapMenu::MakeSilhouetteImage(const QImage& image) {
  QColor shadow = GetSysColor(COLOR_BTNSHADOW);
  // Outside the themed look the shadow is moved about halfway to white, which makes a softer
  // silhouette.
  if (!IsThemedXP())
    shadow = lighten(0.49, shadow);
  return recolour(image, [shadow](QRgb) { return shadow.rgb(); });
}

QList<QImage> CBitmapMenu::SharedImages(UINT_PTR command) {
  QList<QImage> out;
  const ProcessState& s = state();
  // The images of a command lie next to each other, so the run ends at the first entry with
  // another command.
  for (int i = int(s.sharedCommands.indexOf(command));
       i >= 0 && i < s.sharedCommands.size() && s.sharedCommands[i] == command; ++i)
    out << s.sharedImages[i];
  return out;
}

// Picks the plain image with which 0, the lighter one with 1 and the silhouette with 2. A record's
// own image has no derived forms, so 1 and 2 give null and drawFlatItem falls back to the plain
// one. The pointer may lead into the shared list and must not be kept while images are added.
const QImage* CBitmapMenu::itemImage(const CBitmapMenuData& item, int which) const {
  if (item.images && item.imageIndex >= 0 && item.imageIndex < item.images->images.size())
    return which == 0 ? &item.images->images[item.imageIndex] : nullptr;
  const ProcessState& s = state();
  const int at = item.sharedIndex + which;
  // An entry of another command means this one was stored without derived forms.
  if (item.sharedIndex < 0 || at >= s.sharedImages.size() || s.sharedCommands[at] != item.commandId)
    return nullptr;
  return &s.sharedImages[at];
}

// --- menus from descriptions and keys -------------------------------------------------------

namespace {

// Reads one level of the description into the menu; returns past its last item.
int readLevel(CBitmapMenu* menu, const MenuTemplate& items, int at) {
  // In the sequence File (popup), Open, Exit (end), Help (popup, end), About (end), the call for
  // File reads Open and Exit and returns 3. Help's call then returns 5, and Help's own end flag
  // closes the outer level.
  while (at < items.size()) {
    const MenuTemplateItem& item = items[at++];
    const UINT flags = item.flags & ~MF_END;
    if (flags & MF_POPUP) {
      CBitmapMenu* popup = menu->AppendPopup(item.text);
      at = readLevel(popup, items, at);
    } else {
      menu->AppendItem(item.text, flags, item.id);
    }
    if (item.flags & MF_END)
      break;
  }
  return at;
}

} // namespace

BOOL CBitmapMenu::LoadMenu(const QString& name) {
  // The lookup comes before DestroyMenu, so an unknown name leaves the menu as it was.
  const std::optional<MenuTemplate> items = FindMenuTemplate(name);
  if (!items)
    return FALSE;
  DestroyMenu();
  readLevel(this, *items, 0);
  for (auto& record : m_items)
    record->flags &= ~MF_OWNERDRAW;
  // Set after the rows are read, because DestroyMenu clears it; popups inserted later at this
  // level then lose the owner-draw flag in insertAt as well.
  m_fromResource = true;
  return TRUE;
}

// Compares the pointer without following it. Only menus inserted as popups are known here, not a
// top-level menu.
bool CBitmapMenu::IsOwnMenu(const QMenu* menu) { return menu && state().popups.contains(menu); }

LRESULT CBitmapMenu::HandleMenuChar(QChar c, UINT flags, QMenu* menu) {
  auto* own = qobject_cast<CBitmapMenu*>(menu);
  if (!(flags & MF_POPUP) || !own)
    return 0;
  if (own->ItemCount() != own->actions().size())
    ResyncItems(own);
  // The first row with the mark before this character wins, whatever the case. For 'O' and "&Open"
  // at index 2 the answer has MNC_EXECUTE in its upper part and 2 in the lower 16 bits; 0 means no
  // match.
  const QString key = QStringLiteral("&") + c.toLower();
  for (int i = 0; i < own->ItemCount(); ++i)
    if (own->m_items[size_t(i)]->text.toLower().contains(key))
      return LRESULT(MNC_EXECUTE) << 16 | i;
  return 0;
}

// Rebuilds m_items in the order of actions(), for when actions were added or removed directly.
// Records with a matching id move over with their images, unknown actions get a new record, and
// records without an action are freed. A moved record leaves a null pointer behind, hence the test
// on r.
void CBitmapMenu::ResyncItems(CBitmapMenu* menu) {
  std::vector<std::unique_ptr<CBitmapMenuData>> records;
  for (auto& r : menu->m_items)
    r->used = FALSE;
  for (QAction* action : menu->actions()) {
    std::unique_ptr<CBitmapMenuData> match;
    for (auto& r : menu->m_items)
      if (r && !r->used && r->commandId == actionId(action)) {
        r->used = TRUE;
        match = std::move(r);
        break;
      }
    if (!match) {
      match = std::make_unique<CBitmapMenuData>();
      match->text = action->text();
      match->commandId = actionId(action);
      match->flags = action->isSeparator() ? MF_SEPARATOR : action->menu() ? MF_POPUP : 0;
    }
    records.push_back(std::move(match));
  }
  menu->m_items = std::move(records);
}

void CBitmapMenu::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // Keys without a printable character, such as arrows and Escape, keep QMenu's handling. A
  // printable one that matches no row is dropped.
  if (text.size() != 1 || !text[0].isPrint()) {
    QMenu::keyPressEvent(event);
    return;
  }
  const LRESULT answer = HandleMenuChar(text[0], MF_POPUP, this);
  if ((answer >> 16) != MNC_EXECUTE)
    return;
  QAction* action = actions().value(int(answer & 0xFFFF));
  if (!action)
    return;
  setActiveAction(action);
  // Once the row is active, a made-up Return lets QMenu trigger it in its usual way.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QMenu::keyPressEvent(&enter);
}

// --- drawing --------------------------------------------------------------------------------

void CBitmapMenu::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The base class paints nothing here, so the whole background is filled first, in the colour of
  // the look in use.
  painter.fillRect(rect(), GetSysColor(FlatStyle() ? COLOR_WINDOW : COLOR_MENU));
  const QList<QAction*> list = actions();
  for (int i = 0; i < list.size() && i < ItemCount(); ++i) {
    const QRect r = actionGeometry(list[i]);
    if (!event->rect().intersects(r))
      continue;
    // The states come from the action and not from the record's flags, so a change made on the
    // action shows at the next paint.
    UINT state = 0;
    if (activeAction() == list[i])
      state |= ODS_SELECTED;
    if (!list[i]->isEnabled())
      state |= ODS_GRAYED;
    if (list[i]->isChecked())
      state |= ODS_CHECKED;
    DrawItem(&painter, r, *m_items[size_t(i)], state);
  }
}

void CBitmapMenu::DrawItem(QPainter* painter, const QRect& rect, const CBitmapMenuData& item,
                           UINT state) const {
  // The row painters change pen and font freely; this pair keeps that from reaching the next row.
  painter->save();
  if (FlatStyle())
    drawFlatItem(painter, rect, item, state);
  else
    drawClassicItem(painter, rect, item, state);
  painter->restore();
}

void CBitmapMenu::PaintRadioDot(QPainter* painter, QPoint at, const QColor& colour) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(colour);
  painter->drawEllipse(QRect(at, QSize(6, 6)));
  painter->restore();
}

void CBitmapMenu::PaintTick(QPainter* painter, QPoint at, const QColor& colour) {
  // Each column is three pixels high and starts at its offset, so the tick falls from 2 to 4 over
  // three columns and then rises to 0, 7 x 7 pixels in all.
  static constexpr int kStart[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int x = 0; x < 7; ++x)
    painter->fillRect(at.x() + x, at.y() + kStart[x], 1, 3, colour);
}

void CBitmapMenu::PaintEmbossedDib(QPainter* painter, QPoint at, const QImage& image) {
  // Goes by brightness: a pixel with a grey value of 128 or more counts as background, so light
  // parts of the picture vanish from the relief.
  paintEmbossed(painter, at, image, [](QRgb p) { return qAlpha(p) == 0 || qGray(p) >= 128; });
}

void CBitmapMenu::PaintEmbossedMask(QPainter* painter, QPoint at, const QImage& image) {
  const QRgb face = GetSysColor(COLOR_BTNFACE).rgb() | 0xFF000000u;
  const QRgb light = GetSysColor(COLOR_BTNHIGHLIGHT).rgb() | 0xFF000000u;
  // Goes by colour instead: just the button face and the highlight colour count as background,
  // next to transparent pixels.
  paintEmbossed(painter, at, image, [face, light](QRgb p) {
    return qAlpha(p) == 0 || (p | 0xFF000000u) == face || (p | 0xFF000000u) == light;
  });
}

void CBitmapMenu::drawText(QPainter* p, QRect r, const CBitmapMenuData& item, int accelShorten,
                           const QColor& colour) const {
  p->setFont(menuFont());
  p->setPen(colour);
  r.translate(0, -1);
  p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
              item.Label());
  const QString accel = item.Accelerator();
  // The accelerator ends accelShorten pixels before the right edge, the room that textExtent adds
  // as the image width.
  if (!accel.isEmpty())
    p->drawText(r.adjusted(0, 0, -accelShorten, 0),
                Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, accel);
}

void CBitmapMenu::drawClassicItem(QPainter* p, const QRect& r, const CBitmapMenuData& item,
                                  UINT st) const {
  const QColor back = GetSysColor(IsThemedXP() ? COLOR_BTNFACE : COLOR_MENU);
  if (item.flags & MF_SEPARATOR) {
    p->fillRect(r, back);
    const int mid = r.top() + r.height() / 2;
    p->fillRect(r.left(), mid - 1, r.width(), 1, GetSysColor(COLOR_BTNSHADOW));
    p->fillRect(r.left(), mid, r.width(), 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    return;
  }
  const bool selected = st & ODS_SELECTED, checked = st & ODS_CHECKED, grayed = st & ODS_GRAYED;
  const QImage* image = itemImage(item);
  const QImage* check = nullptr;
  // Check images are used just for rows without a picture of their own, and only as a full pair.
  if (!image && checked && m_checkImages && m_checkImages->images.size() == 2)
    check = &m_checkImages->images[selected ? 1 : 0];
  const int iw = m_imageSize.width(), ih = m_imageSize.height();
  QColor text = GetSysColor(COLOR_MENUTEXT);
  p->fillRect(r, back);
  if (selected) {
    // With a picture or check image the highlight starts behind the image column, so the picture
    // keeps its normal background.
    p->fillRect(r.adjusted(image || check ? iw + 5 : 0, 0, 0, 0), GetSysColor(COLOR_HIGHLIGHT));
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  // Centres the image with its 4 pixels of frame: a row of 25 with images 15 high gives 3. A row
  // too low for that starts at 0.
  const int y = std::max(0, (r.height() - ih - 4) / 2);
  const QRect box(QPoint(r.left() + 1, r.top() + y + 1),
                  QPoint(r.left() + iw + 3, r.top() + y + ih + 3));
  const QPoint imageAt(r.left() + 2, r.top() + y + 2);
  if (image) {
    if (HasNewShell()) {
      if (selected)
        Draw3dRect(p, box, GetSysColor(checked ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT),
                   GetSysColor(checked ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
      else if (checked) {
        p->fillRect(box, lighten(0.6, back));
        Draw3dRect(p, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
      }
    }
    if (grayed) {
      if (m_dibDisabled)
        PaintEmbossedDib(p, imageAt, *image);
      else
        PaintEmbossedMask(p, imageAt, *image);
    } else {
      p->drawImage(imageAt, *image);
    }
  } else if (check) {
    p->drawImage(imageAt, *check);
  } else if (checked) {
    const QRect cb(r.left() + 1, r.top() + y + 1, iw, ih);
    p->fillRect(cb, selected ? back : lighten(0.6, back));
    if (HasNewShell())
      Draw3dRect(p, cb, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    if (item.flags & MFT_RADIOCHECK)
      PaintRadioDot(p, cb.topLeft() + QPoint(5, 4), GetSysColor(COLOR_MENUTEXT));
    else
      PaintTick(p, cb.topLeft() + QPoint(4, 4), GetSysColor(COLOR_MENUTEXT));
  }
  const QRect textRect(QPoint(r.left() + iw + 9, r.top()), r.bottomRight());
  if (grayed) {
    if (selected) {
      drawText(p, textRect, item, iw, back);
    } else {
      // The light copy, one pixel down and right, must come before the grey text, which then lies
      // on top and looks engraved.
      drawText(p, textRect.translated(1, 1), item, iw, GetSysColor(COLOR_BTNHIGHLIGHT));
      drawText(p, textRect, item, iw, GetSysColor(COLOR_GRAYTEXT));
    }
  } else {
    drawText(p, textRect, item, iw, text);
  }
}

void CBitmapMenu::drawFlatItem(QPainter* p, const QRect& r, const CBitmapMenuData& item,
                               UINT st) const {
  const bool xp = IsThemedXP();
  const QColor strip = xp ? GetSysColor(COLOR_BTNFACE) : lighten(0.25, GetSysColor(COLOR_BTNFACE));
  const QColor window = GetSysColor(COLOR_WINDOW);
  const QColor highlight = GetSysColor(COLOR_HIGHLIGHT);
  const QColor selection = lighten(xp ? 0.7 : 0.85, highlight);
  const bool grayed = st & ODS_GRAYED, checked = st & ODS_CHECKED;
  // A disabled row is not shown as selected in this look.
  const bool selected = (st & ODS_SELECTED) && !grayed;
  const int iw = m_imageSize.width(), ih = m_imageSize.height();
  // The strip's extra 7 pixels and the 8 before the text are the same numbers that MeasureItemSize
  // adds to the width; they have to change together.
  const QRect stripRect(r.left(), r.top(), iw + 7, r.height());
  std::optional<CBitmapMenuMemDC> buffer;
  // Disabled rows are drawn through a buffer that lives until this method returns; the other rows
  // go straight to the painter.
  if (grayed)
    buffer.emplace(p, r);
  QPainter* dc = grayed ? buffer->painter() : p;
  if (item.flags & MF_SEPARATOR) {
    dc->fillRect(r, window);
    dc->fillRect(stripRect, strip);
    const int mid = r.top() + r.height() / 2;
    dc->fillRect(QRect(QPoint(stripRect.right() + 7, mid - 1), QPoint(r.right(), mid - 1)),
                 GetSysColor(COLOR_BTNSHADOW));
    dc->fillRect(QRect(QPoint(stripRect.right() + 7, mid), QPoint(r.right(), mid)),
                 GetSysColor(COLOR_BTNHIGHLIGHT));
    return;
  }
  if (selected) {
    dc->fillRect(r, selection);
    Draw3dRect(dc, r, highlight, highlight);
  } else {
    dc->fillRect(r, window);
    dc->fillRect(stripRect, strip);
  }
  const QImage* image = itemImage(item);
  // Centres the image in the strip, rounding up: 7 spare pixels put it 4 from the left edge.
  const QPoint imageAt(stripRect.left() + std::max(0, (stripRect.width() - iw + 1) / 2),
                       stripRect.top() + std::max(0, (stripRect.height() - ih + 1) / 2));
  const QRect box(imageAt - QPoint(2, 2), QSize(iw + 3, ih + 3));
  if (image) {
    if (checked && selected) {
      Draw3dRect(dc, box, highlight, highlight);
    } else if (checked) {
      dc->fillRect(box, lighten(0.85, highlight));
      Draw3dRect(dc, box, highlight, highlight);
    }
    if (grayed) {
      if (m_dibDisabled)
        PaintEmbossedDib(dc, imageAt, *image);
      else
        PaintEmbossedMask(dc, imageAt, *image);
    } else if (const QImage* silhouette = itemImage(item, 2); silhouette && selected) {
      dc->drawImage(imageAt + QPoint(1, 1), *silhouette);
      dc->drawImage(imageAt - QPoint(1, 1), *image);
    } else if (const QImage* lighter = itemImage(item, 1); lighter && !checked) {
      dc->drawImage(imageAt, *lighter);
    } else {
      dc->drawImage(checked ? imageAt - QPoint(1, 1) : imageAt, *image);
    }
  } else if (checked) {
    // Without a picture the check mark gets a box of 16 x 16 in the middle of the strip, whatever
    // the image size.
    const QRect cb(stripRect.left() + (stripRect.width() - 16) / 2,
                   stripRect.top() + (stripRect.height() - 16) / 2, 16, 16);
    dc->fillRect(cb, lighten(0.85, highlight));
    Draw3dRect(dc, cb, highlight, highlight);
    if (item.flags & MFT_RADIOCHECK)
      PaintRadioDot(dc, cb.topLeft() + QPoint(5, 4), GetSysColor(COLOR_MENUTEXT));
    else
      PaintTick(dc, cb.topLeft() + QPoint(5, 4), GetSysColor(COLOR_MENUTEXT));
  }
  QColor text = GetSysColor(COLOR_MENUTEXT);
  if (grayed) {
    text = GetSysColor(COLOR_GRAYTEXT);
    if (!selected && !xp)
      text = lighten(0.4, text);
  }
  drawText(dc, QRect(QPoint(stripRect.right() + 1 + 8, r.top()), r.bottomRight()), item, iw, text);
}
