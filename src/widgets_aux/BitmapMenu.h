#pragma once
// A popup menu whose items draw themselves: an image beside the text, check marks drawn as boxes
// with a tick or a dot, disabled images embossed, and an accelerator after a tab drawn
// right-aligned. Two looks: a classic raised style and a flat style with an image strip, chosen
// from the platform code, the theme and two process-wide draw modes.
//
// Menus are built item by item or read from a registered menu description (LoadMenu); item images
// come from numbered bitmaps, tool-bar descriptions, image lists or images. Each item has a record
// (CBitmapMenuData) at the item's position; popups appended through the class are registered, so
// IsOwnMenu recognises them, and are owned by the menu that holds them.
//
//   CBitmapMenu menu;
//   menu.LoadMenu(ResourceName(140));
//   menu.LoadToolbarImages(141);
//   QAction* chosen = menu.SubMenu(0)->exec(pos);

#include "platform/WinTypes.h"
#include "widgets/MyMenu.h"
#include "widgets_aux/NumberedResources.h"

#include <QImage>
#include <QList>
#include <QMenu>
#include <QString>

#include <memory>
#include <vector>

inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_END = 0x0080;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MFT_RADIOCHECK = 0x0200; // checked with a dot rather than a tick
inline constexpr int MNC_EXECUTE = 2;

// Images of one size; transparent pixels have alpha 0.
struct CMenuImageList {
  QSize size;
  QList<QImage> images;
};

// Where an item's image comes from: nothing, a numbered bitmap (or a tool bar of that number), an
// image of an image list, an image, or a colour swatch.
struct MenuItemImage {
  int resourceId = -1;
  const CMenuImageList* list = nullptr;
  int index = 0;
  QImage bitmap;
  bool swatch = false;
  QColor fill, pen;
  static MenuItemImage Resource(int id) { return {id, nullptr, 0, {}, false, {}, {}}; }
  static MenuItemImage FromList(const CMenuImageList* l, int i) {
    return {-1, l, i, {}, false, {}, {}};
  }
  static MenuItemImage Bitmap(const QImage& b) { return {-1, nullptr, 0, b, false, {}, {}}; }
  static MenuItemImage Swatch(QColor f, QColor p) { return {-1, nullptr, 0, {}, true, f, p}; }
  bool empty() const { return resourceId < 0 && !list && bitmap.isNull() && !swatch; }
};

class CBitmapMenuData {
public:
  QString text;
  int imageIndex = -1;
  int sharedIndex = -1;
  int ownImage = -1;
  UINT flags = 0;
  UINT_PTR commandId = 0;
  BOOL used = FALSE;
  std::unique_ptr<CMenuImageList> images;

  QString Label() const;       // before the first tab
  QString Accelerator() const; // after the last tab
};

class CBitmapMenu : public QMenu {
  Q_OBJECT

public:
  explicit CBitmapMenu(QWidget* parent = nullptr);
  ~CBitmapMenu() override;

  // Platform code: 0 old Win32s, 3/4 the 9x line, 2 other, 5 NT 4, 6 2000, 7 XP, 1 anything later
  // (and this platform).
  static int WindowsVersionCodeOf(bool highBit, int major, int minor);
  static int WindowsVersionCode();
  static void SetWindowsVersionCode(int code);
  static bool HasNewShell() { return WindowsVersionCode() >= 2; }
  static bool IsClassicThemeName(const QString& themeFile);
  static bool IsClassicTheme();
  static bool IsThemedXP();
  static int ThemedXPDrawMode();
  static int OtherDrawMode();
  static void SetDrawModes(int themedXP, int other);
  // Flat (1) or classic (0), as DrawItem chooses on a device that is not palette-based.
  static bool FlatStyle();

  static COLORREF LightenColour(double factor, COLORREF colour);
  static COLORREF DarkenColour(double factor, COLORREF colour);
  // The height of a menu bar line (SM_CYMENU).
  static int MenuLineHeight();
  // Item size: separators are 0 wide; the text extent is that of the whole text.
  static QSize MeasureItemSize(bool separator, bool flat, QSize image, int textExtent,
                               int menuLine);

  BOOL LoadMenu(UINT id) { return LoadMenu(ResourceName(id)); }
  BOOL LoadMenu(const QString& name);
  void DestroyMenu();
  bool LoadedFromResource() const { return m_fromResource; }

  BOOL AppendItem(const QString& text, UINT flags, UINT_PTR id, const MenuItemImage& image = {},
                  CBitmapMenu* popup = nullptr);
  // Before the position (-1 = end) with MF_BYPOSITION, else before the command wherever it
  // stands in the owner-drawn sub-menus (FALSE when absent).
  BOOL InsertItem(UINT position, const QString& text, UINT flags, UINT_PTR id,
                  const MenuItemImage& image = {}, CBitmapMenu* popup = nullptr);
  // Every occurrence of the command takes the text (null keeps it) and the image.
  BOOL ChangeItem(UINT_PTR id, const QString* text, const MenuItemImage& image);
  BOOL SetItemImageByText(const QString& text, const QString& newText, int bitmapId);
  CBitmapMenu* AppendPopup(const QString& text);
  BOOL RemoveMenu(int position);
  BOOL DeleteMenu(int position);
  // kind 0 the item only; 1 and 2 also the item before it; 3 the two items before it.
  int RemoveByText(const QString& text, int kind = 0);
  int DeleteByText(const QString& text, int kind = 0);

  CBitmapMenuData* FindItemData(UINT_PTR id);
  CBitmapMenuData* FindItemDataByText(const QString& text);
  // The menu and position of a command; null when absent.
  CBitmapMenu* LocateCommand(UINT_PTR id, int* position);
  CBitmapMenu* FindPopupByText(const QString& text);
  CBitmapMenu* FindOwnPopupByText(const QString& text);
  int FindPositionByText(const QString& text) const;
  BOOL GetItemText(int index, QString* text) const;
  BOOL SetItemText(int index, const QString& text);

  void SetImageSize(int width, int height);
  QSize ImageSize() const { return m_imageSize; }
  void SetToolbarBackground(COLORREF colour);
  void ClearToolbarBackground() { m_useToolbarBackground = false; }
  void UseDibDisabledImages(bool dib) { m_dibDisabled = dib; }
  BOOL SetCheckImages(int normalId, int selectedId);
  BOOL LoadToolbarImages(UINT toolbarId);
  BOOL LoadImagesFromToolbarBar(class CBitmapMenuToolBar* toolbar);

  static bool IsOwnMenu(const QMenu* menu);
  // MAKELRESULT(index, MNC_EXECUTE) for the first item that marks the character with "&"; 0 else.
  static LRESULT HandleMenuChar(QChar c, UINT flags, QMenu* menu);
  static void ResyncItems(CBitmapMenu* menu);

  int ItemCount() const { return int(m_items.size()); }
  CBitmapMenuData* Item(int index) const;
  CBitmapMenu* SubMenu(int index) const;

  QSize MeasureItem(const CBitmapMenuData& item) const;
  // state: ODS_SELECTED, ODS_GRAYED, ODS_CHECKED.
  void DrawItem(QPainter* painter, const QRect& rect, const CBitmapMenuData& item,
                UINT state) const;

  static void PaintRadioDot(QPainter* painter, QPoint at, const QColor& colour);
  static void PaintTick(QPainter* painter, QPoint at, const QColor& colour);
  // The silhouette of the image (pixels not taken as background) in COLOR_BTNHIGHLIGHT one pixel
  // right and down, then in COLOR_BTNSHADOW at the place.
  static void PaintEmbossedDib(QPainter* painter, QPoint at, const QImage& image);
  static void PaintEmbossedMask(QPainter* painter, QPoint at, const QImage& image);
  static QImage MakeLighterImage(const QImage& image);
  static QImage MakeSilhouetteImage(const QImage& image);
  // The shared image list's images of a command (one, or three in the flat style).
  static QList<QImage> SharedImages(UINT_PTR command);

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  std::unique_ptr<CBitmapMenuData> makeRecord(const QString& text, UINT flags, UINT_PTR id,
                                              const MenuItemImage& image);
  void setImage(CBitmapMenuData* record, const MenuItemImage& image);
  QAction* makeAction(const CBitmapMenuData& record, CBitmapMenu* popup);
  BOOL insertAt(int position, std::unique_ptr<CBitmapMenuData> record, CBitmapMenu* popup);
  void syncAction(int index);
  void takeItem(int position, bool destroy);
  int removeByText(const QString& text, int kind, bool destroy);
  const QImage* itemImage(const CBitmapMenuData& item, int which = 0) const;
  QImage maskedBitmap(const QImage& bitmap) const;
  void drawClassicItem(QPainter* p, const QRect& r, const CBitmapMenuData& item, UINT state) const;
  void drawFlatItem(QPainter* p, const QRect& r, const CBitmapMenuData& item, UINT state) const;
  void drawText(QPainter* p, QRect r, const CBitmapMenuData& item, int accelShorten,
                const QColor& colour) const;

  std::vector<std::unique_ptr<CBitmapMenuData>> m_items;
  std::vector<CBitmapMenu*> m_subMenus;
  QSize m_imageSize{16, 15};
  COLORREF m_toolbarBackground = RGB(192, 192, 192);
  bool m_useToolbarBackground = false;
  bool m_dibDisabled = false;
  std::shared_ptr<CMenuImageList> m_checkImages;
  bool m_fromResource = false;
};
