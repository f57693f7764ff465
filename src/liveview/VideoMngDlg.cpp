#include "liveview/VideoMngDlg.h"

#include "device/DeviceTreeMessages.h"
#include "device/IDevice.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/tree/TreeNodeOps.h"

#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

constexpr int kFrame = 2;

// The channels a request opens: a device's channels in order, or the one object.
std::vector<CDeviceBase*> ChannelsOf(CDeviceBase* object) {
  auto* device = dynamic_cast<CIDevice*>(object);
  if (!device || !IsAutoLoginType(object))
    return {object};
  std::vector<CDeviceBase*> out;
  const long count = device->GetChannelCount();
  if (count < 1 || count > kMaxChannels)
    return out;
  for (int i = 0; i < count; ++i)
    if (CIDevice* channel = device->GetSubChannel(i))
      out.push_back(channel);
  return out;
}

} // namespace

CVideoMngDlg::CVideoMngDlg(int windows, QWidget* parent) : QWidget(parent) {
  for (int i = 0; i < windows; ++i)
    m_windows.push_back(std::make_unique<CVideoPViewDlg>(i, this));
  setMinimumSize(160, 120);
}

CVideoMngDlg::~CVideoMngDlg() {
  DetachMessages();
  if (GetVideoMngDlg() == this)
    RegisterVideoMngDlg(nullptr, nullptr);
}

CVideoPViewDlg* CVideoMngDlg::PreviewWnd(int index) const {
  return index >= 0 && index < WindowCount() ? m_windows[size_t(index)].get() : nullptr;
}

QRect CVideoMngDlg::GridScreenRect() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

int CVideoMngDlg::HitTestWindow(QPoint screen) {
  for (const auto& window : m_windows)
    if (QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(screen))
      return window->Index();
  return -1;
}

void CVideoMngDlg::SelectWindow(int index) {
  if (index < 0 || index >= WindowCount())
    return;
  m_selected = index;
  update();
}

int CVideoMngDlg::OnOpenDevice(CDeviceBase* object, int mode) {
  if (!object || object->IsRegion())
    return 0;
  std::vector<CDeviceBase*> channels = ChannelsOf(object);
  if (mode == kOpenVideoNextWindow && channels.size() > 1)
    channels.resize(1);
  int start = m_selected;
  auto* device = dynamic_cast<CIDevice*>(object);
  if (mode == kOpenVideoNextWindow && start == m_lastStart && start != 0 && device &&
      device->GetConnectState(0) == CONNECT_OK)
    start = std::min(start + 1, WindowCount() - 1);
  m_lastStart = start;
  int window = start;
  for (CDeviceBase* channel : channels) {
    if (window >= WindowCount())
      break;
    if (ChannelPlays(channel)) {
      if (mode == kOpenVideoStopAtPlaying)
        break;
      for (int i = 0; i < WindowCount(); ++i) {
        if (mode == kOpenVideoCloseUpToSelected && i > m_selected)
          break;
        if (m_windows[size_t(i)]->ShownChannel() == channel) {
          m_windows[size_t(i)]->CloseChannel();
          if (mode == kOpenVideoCloseFirst)
            break;
        }
      }
      continue;
    }
    m_windows[size_t(window)]->OpenChannel(channel);
    ++window;
  }
  return 0;
}

LRESULT CVideoMngDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto* object = reinterpret_cast<CDeviceBase*>(wParam);
  if (message == WM_OPEN_DEVICE_VIDEO)
    return OnOpenDevice(object, int(lParam));
  if (message == WM_TREE_ITEM_DROP && object && object->IsCamera()) {
    DebugTrace(u"CVideoMngDlg: %s dropped on window %d\n", object->GetDeviceName(), int(lParam));
    SelectWindow(int(lParam));
    if (CVideoPViewDlg* window = PreviewWnd(int(lParam)))
      window->OpenChannel(object);
  }
  return 0;
}

void CVideoMngDlg::resizeEvent(QResizeEvent*) {
  const int side = std::max(1, int(std::lround(std::sqrt(double(WindowCount())))));
  const int w = width() / side, h = height() / side;
  for (int i = 0; i < WindowCount(); ++i)
    m_windows[size_t(i)]->setGeometry((i % side) * w + kFrame, (i / side) * h + kFrame,
                                      w - 2 * kFrame, h - 2 * kFrame);
}

void CVideoMngDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(40, 40, 40));
  if (const CVideoPViewDlg* selected = PreviewWnd(m_selected))
    painter.fillRect(selected->geometry().adjusted(-kFrame, -kFrame, kFrame, kFrame),
                     QColor(255, 200, 0));
}

CVideoPViewDlg* GetPreviewWnd(int index) {
  CVideoMngDlg* grid = GetVideoMngDlg();
  return grid ? grid->PreviewWnd(index) : nullptr;
}

void CVideoMngDlg::SetFullScreen(int enter) {
  if (bool(enter) == m_fullScreen)
    return;
  m_fullScreen = enter != 0;
  if (m_fullScreen) {
    m_normalParent = parentWidget();
    setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QScreen* screen = m_normalParent ? m_normalParent->screen() : QGuiApplication::primaryScreen();
    setGeometry(screen->geometry());
    showFullScreen();
  } else {
    setParent(m_normalParent, Qt::Widget);
    setGeometry(m_normalRect);
    show();
  }
}

// Which channel each window played is not kept yet; the old rows go so that no stale layout
// reopens at the next start.
void CVideoMngDlg::SaveWindowState() { ExecuteSql(QStringLiteral("delete from [WndMng]")); }

void CVideoMngDlg::CloseAllWindows() {
  for (auto& window : m_windows)
    if (window->ShownChannel())
      window->CloseChannel();
  SelectWindow(0);
}

CVideoPViewDlg* GetSelectedPreviewWnd() {
  CVideoMngDlg* grid = GetVideoMngDlg();
  return grid ? grid->PreviewWnd(grid->SelectedWindow()) : nullptr;
}

void CloseAllPreviewWnds() {
  if (CVideoMngDlg* grid = GetVideoMngDlg())
    grid->CloseAllWindows();
}

void StopAllPreview() { CloseAllPreviewWnds(); }
