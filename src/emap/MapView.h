#pragma once
// CMapView: one map at a time, a picture (BMP or JPEG) with pins, each bound to one channel. It
// pans under a left drag, zooms in ten levels, takes channels dropped on it as new pins, moves,
// edits and deletes pins in edit mode, plays a pin's channel in a map video window on a double
// click, and gives a pin the alarm frame when its channel raises an alarm (FindPinByDevice, then
// CMapPin::StartAlarmFlash).
//
// The view keeps the pins of MapPinMng: MapID, ChannelID, DevID and IcoIndex as text, PinX and
// PinY in picture pixels at 100 %. Every value reaches the database as a bound parameter. The
// owner panel shows and unloads maps (LoadMap, Unload), holds the edit-mode flag (SetEditMode
// query) and opens the pin dialog (SetPinEditor).

#include "emap/MapPinCatalogue.h"
#include "platform/TimerHost.h"
#include "platform/WindowMessages.h"
#include "widgets/Picture.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>
#include <mutex>

class CDeviceBase;
class CMapPin;
struct REMOVED_OBJECTS;
class TMapVideoWnds;

// What the pin dialog shows and, after OK in edit mode, gives back.
struct MapPinEdit {
  QString name;
  QString binding; // the parent device's name, a blank and the channel's name
  COLORREF colour = 0;
  QString iconPath;
  int iconIndex = 0;
  BOOL editMode = FALSE;
};

class CMapView : public QAbstractScrollArea, public MessageTarget, public TimerHost {
  Q_OBJECT

public:
  static constexpr UINT_PTR kAlarmTimer = 105;
  static constexpr int kDropOffset = 12; // a dropped pin's top-left lies 12 pixels up and left
  static constexpr int kPinNameMax = 32;

  explicit CMapView(QWidget* parent = nullptr);
  ~CMapView() override;

  // Starts the alarm clock of the pins (timer 105, every second).
  void OnInitialUpdate();
  // Reads the catalogue in the pin folder; called once after creation.
  void LoadPinCatalogue();
  const MapPinCatalogue& Catalogue() const { return m_catalogue; }

  // The MapID text of the map LoadMap shows next (and of the shown map); empty for none.
  void SetMapID(const QString& mapId) { m_mapId = mapId; }
  QString GetMapID() const { return m_mapId; }
  // Shows the picture at level 5 with the pins of the map; FALSE, changing nothing, when the
  // picture cannot be opened.
  BOOL LoadMap(const QString& path);
  // The same, keeping the pins (after the map was edited).
  BOOL LoadMapPicture(const QString& path);
  // No map: the picture goes, the MapID empties, the pins go.
  void Unload();
  BOOL IsMapLoaded() const { return m_loaded; }
  QString GetMapPath() const { return m_path; }

  // Level 1..10; nothing happens without a map.
  void SetZoom(int level);
  int GetZoom() const { return m_zoom; }
  void SetPinsMovable(BOOL movable);
  QRect GetVisibleImageRect() const;
  QRect GetImageRect() const { return m_imageRect; }
  QPoint ClientToImage(QPoint client) const;
  QPoint ScrollPosition() const;

  // The pin of the shown map bound to the channel object, or null.
  CMapPin* FindPinByDevice(CDeviceBase* channel);
  // The pin of a PinID text (case-insensitive), or null.
  CMapPin* FindPinByID(const QString& pinId);
  CMapPin* PinUnderCursor(QPoint client) const;
  QList<CMapPin*> Pins() const { return m_pins; }
  void RemoveAllPins();
  // The pins of removed devices and channels go from the view; their rows went with the device.
  void DropPinsOf(const REMOVED_OBJECTS& removed);

  // Drops the channel object at a client point as a new pin of the shown map.
  void InsertPin(QPoint client, CDeviceBase* channel);
  void EditPin(CMapPin* pin);
  void DeletePin(CMapPin* pin);
  // Gives the located frame to the pins of that PinID and scrolls the pin into view.
  void LocatePin(CMapPin* pin);

  void SetEditModeQuery(std::function<BOOL()> query) { m_editMode = std::move(query); }
  BOOL IsEditMode() const { return m_editMode ? m_editMode() : FALSE; }
  // Runs the pin dialog; true when it closed with OK.
  using PinEditor = std::function<bool(MapPinEdit& values)>;
  void SetPinEditor(PinEditor editor) { m_pinEditor = std::move(editor); }
  void SetMapVideoWnds(TMapVideoWnds* windows) { m_videoWnds = windows; }

  // Marks every MapMng row but the shown one as not the default map.
  void SaveDefaultMap();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void LayoutImage();
  void RepositionPins();
  void LoadPins(const QString& mapId);
  CMapPin* MakePin(const QString& name, COLORREF colour, const QString& icon, QPoint at);
  void AddPin(CMapPin* pin);
  void OnPinMoved(WPARAM pinId);
  void OnMouseMove(QPoint at);
  void OnLeftDown(QPoint at);
  void OnDoubleClick(QPoint at);
  void OnRightUp(QPoint at);
  void OnDrop(WPARAM handle, LPARAM lParam);

  CPicture m_picture;
  BOOL m_loaded = FALSE;
  QRect m_imageRect;
  QPoint m_lastDrag;
  BOOL m_dragging = FALSE;
  qint64 m_pressTick = 0;
  QString m_path;
  QString m_mapId;
  int m_zoom = 5;
  mutable std::recursive_mutex m_lock; // the pin list, as the alarm road looks pins up
  QList<CMapPin*> m_pins;
  CMapPin* m_contextPin = nullptr;
  MapPinCatalogue m_catalogue;
  std::function<BOOL()> m_editMode;
  PinEditor m_pinEditor;
  TMapVideoWnds* m_videoWnds = nullptr;
};
