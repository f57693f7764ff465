#pragma once
// CMapToolDlg: the strip of image buttons above the map view: edit mode, zoom out and in, real
// size, auto size (hidden) and full screen. It holds the edit-mode flag that means edit mode for
// the whole map; every action reaches the view through the hooks its panel sets.

#include "emap/MapGeometry.h"
#include "platform/WinTypes.h"
#include "widgets/PngButton.h"

#include <QWidget>

#include <functional>

// What a zoom button does to the level: the new level, and whether the view zooms to it (a press
// past either end keeps the end without a redraw).
struct MapZoomStep {
  int level;
  bool redraw;
  bool operator==(const MapZoomStep&) const = default;
};
MapZoomStep MapToolZoom(UINT button, int level);

class CMapToolDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr int IDD = 152;
  static constexpr UINT IDC_EDIT = 1188;
  static constexpr UINT IDC_ZOOM_LOWER = 1189;
  static constexpr UINT IDC_ZOOM_RAISE = 1190;
  static constexpr UINT IDC_REAL_SIZE = 1191;
  static constexpr UINT IDC_AUTO_SIZE = 1192;
  static constexpr UINT IDC_FULL_SCREEN = 1023;
  static constexpr int kHeight = 38;

  explicit CMapToolDlg(QWidget* parent = nullptr);

  // The view's zoom level and the view's actions, set by the panel.
  std::function<int()> ZoomLevel;
  std::function<void(int level)> StoreZoomLevel;
  std::function<void(int level)> SetZoom;
  std::function<void(BOOL movable)> SetPinsMovable;
  std::function<void(BOOL show)> ShowTreeColumn;

  BOOL IsEditMode() const { return m_bEditMode; }
  BOOL IsFullScreen() const { return m_bFullScreen; }
  CPngButton& Button(UINT id);

  // Button 1188 and the panel's command 32954.
  void OnEditMode();
  // Leaves edit mode without a message: the panel is being hidden.
  void LeaveEditModeQuietly();
  void OnZoom(UINT button);
  void OnFullScreen();

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void ShowEditMode(BOOL on);

  BOOL m_bEditMode = FALSE;
  BOOL m_bFullScreen = FALSE;
  CPngButton m_edit, m_zoomLower, m_zoomRaise, m_realSize, m_autoSize, m_fullScreen;
};
