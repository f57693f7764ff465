/*
 * Turns presses on the map's button strip into calls of the panel's hooks. The edit and
 * full-screen flags live here, but the zoom level belongs to the view: each zoom press reads it
 * through ZoomLevel, lets MapToolZoom work out the step, stores the level and then redraws if the
 * step asks for it. Each hook is tested before its call, so the strip also works with hooks left
 * unset.
 */
#include "emap/MapToolDlg.h"

#include "foundation/LanTable.h"
#include "users/UserDialogs.h"
#include "widgets/SkinLayout.h"

#include <QKeyEvent>
#include <QPainter>

// One below kMapZoomMax a raise gives {kMapZoomMax, true}; at kMapZoomMax it gives {kMapZoomMax,
// false}. Real and auto size ask for a redraw even when the level is already theirs, and an
// unknown button keeps the level without one.
MapZoomStep MapToolZoom(UINT button, int level) {
  switch (button) {
  case CMapToolDlg::IDC_ZOOM_LOWER:
    return level - 1 >= kMapZoomMin ? MapZoomStep{level - 1, true}
                                    : MapZoomStep{kMapZoomMin, false};
  case CMapToolDlg::IDC_ZOOM_RAISE:
    return level + 1 <= kMapZoomMax ? MapZoomStep{level + 1, true}
                                    : MapZoomStep{kMapZoomMax, false};
  case CMapToolDlg::IDC_REAL_SIZE: return {kMapZoomReal, true};
  case CMapToolDlg::IDC_AUTO_SIZE: return {kMapZoomAuto, true};
  default: return {level, false};
  }
}

CMapToolDlg::CMapToolDlg(QWidget* parent)
    : QWidget(parent), m_edit(this), m_zoomLower(this), m_zoomRaise(this), m_realSize(this),
      m_autoSize(this), m_fullScreen(this) {
  setObjectName(QStringLiteral("CMapToolDlg"));
  const struct {
    CPngButton* button;
    UINT id;
    const char* image;
    int tip;
  } buttons[] = {{&m_edit, IDC_EDIT, "Map_Edit.png", 10342},
                 {&m_zoomLower, IDC_ZOOM_LOWER, "Map_ZoomIn.png", 10187},
                 {&m_zoomRaise, IDC_ZOOM_RAISE, "Map_ZoomOut.png", 10188},
                 {&m_realSize, IDC_REAL_SIZE, "Map_RealSize.png", 10344},
                 {&m_autoSize, IDC_AUTO_SIZE, "Map_AutoSize.png", 10345},
                 {&m_fullScreen, IDC_FULL_SCREEN, "Map_FullScreen.png", 10346}};
  int x = 8;
  for (const auto& b : buttons) {
    // The object name carries the button id as decimal text. The zoom connection below reads it
    // back with toUInt, so another name here would break zooming.
    b.button->setObjectName(QString::number(b.id));
    b.button->move(x, 5);
    b.button->SetImage(Skin::Path(QLatin1String(b.image)), FALSE);
    b.button->SetToolTipText(GetLanText(b.tip));
    // The auto size button is hidden below and takes no room: x stays, and the full-screen button
    // lands on the same spot.
    if (b.button != &m_autoSize)
      x += b.button->width() + 6;
  }
  m_autoSize.hide();
  connect(&m_edit, &QAbstractButton::clicked, this, [this] { OnEditMode(); });
  for (CPngButton* zoom : {&m_zoomLower, &m_zoomRaise, &m_realSize, &m_autoSize})
    connect(zoom, &QAbstractButton::clicked, this,
            [this, zoom] { OnZoom(zoom->objectName().toUInt()); });
  connect(&m_fullScreen, &QAbstractButton::clicked, this, [this] { OnFullScreen(); });
}

// An unknown id gives the edit button, so the reference always names a real button.
CPngButton& CMapToolDlg::Button(UINT id) {
  switch (id) {
  case IDC_ZOOM_LOWER: return m_zoomLower;
  case IDC_ZOOM_RAISE: return m_zoomRaise;
  case IDC_REAL_SIZE: return m_realSize;
  case IDC_AUTO_SIZE: return m_autoSize;
  case IDC_FULL_SCREEN: return m_fullScreen;
  default: return m_edit;
  }
}

// The one place that changes edit mode, so flag, pins, button state and tip stay in agreement. The
// flag is set before the hook runs, so a hook that asks IsEditMode gets the new state.
void CMapToolDlg::ShowEditMode(BOOL on) {
  m_bEditMode = on;
  if (SetPinsMovable)
    SetPinsMovable(on);
  m_edit.SetChecked(on);
  m_edit.SetToolTipText(GetLanText(on ? 10343 : 10342));
}

// Only leaving edit mode shows the message, and the switch is already complete by then.
void CMapToolDlg::OnEditMode() {
  ShowEditMode(!m_bEditMode);
  if (!m_bEditMode)
    ShowTextBox(10913, 10292, 0, this);
}

void CMapToolDlg::LeaveEditModeQuietly() { ShowEditMode(FALSE); }

// The level is stored even when no redraw follows, and before SetZoom runs. Without a ZoomLevel
// hook the step starts from kMapZoomReal.
void CMapToolDlg::OnZoom(UINT button) {
  const MapZoomStep step = MapToolZoom(button, ZoomLevel ? ZoomLevel() : kMapZoomReal);
  if (StoreZoomLevel)
    StoreZoomLevel(step.level);
  if (step.redraw && SetZoom)
    SetZoom(step.level);
}

void CMapToolDlg::OnFullScreen() {
  m_bFullScreen = !m_bFullScreen;
  if (ShowTreeColumn)
    ShowTreeColumn(!m_bFullScreen);
  // The level itself does not change; it is applied again once the tree column has gone or come
  // back.
  if (SetZoom)
    SetZoom(ZoomLevel ? ZoomLevel() : kMapZoomReal);
}

void CMapToolDlg::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), QColor(69, 106, 187));
}

// Accepting these keys here keeps them from travelling on to the parent widgets.
void CMapToolDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return event->accept();
  QWidget::keyPressEvent(event);
}
