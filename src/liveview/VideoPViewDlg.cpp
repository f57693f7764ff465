#include "liveview/VideoPViewDlg.h"

#include "adapters/VideoSurface.h"
#include "device/IDevice.h"
#include "device/TreeContext.h"
#include "device/tree/TreeNodeOps.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kTitleHeight = 20;

CIDevice* ParentOf(CDeviceBase* channel) {
  auto* device = dynamic_cast<CIDevice*>(channel);
  return device ? device->GetParentDevice() : nullptr;
}

} // namespace

CVideoPViewDlg::CVideoPViewDlg(int index, QWidget* parent) : QWidget(parent), m_index(index) {
  auto surface = std::make_shared<VideoSurface>();
  surface->SetUpdateCallback([this, target = GetSafeHwnd()] {
    // Presented on an adapter thread: the repaint is asked for on the UI thread.
    QMetaObject::invokeMethod(this, [this, target] {
      if (IsWindow(target))
        update();
    });
  });
  VideoSurface::Attach(GetSafeHwnd(), surface);
}

CVideoPViewDlg::~CVideoPViewDlg() {
  CloseChannel();
  VideoSurface::Detach(GetSafeHwnd());
  DetachMessages();
}

BOOL CVideoPViewDlg::OpenChannel(CDeviceBase* channel) {
  if (!channel || !TreeContext().HasRight(kRightLiveView))
    return FALSE;
  CloseChannel();
  CIDevice* parent = ParentOf(channel);
  if (!parent)
    return FALSE;
  const long number = long(channel->GetChannelNumber());
  const BOOL ok = parent->IsPlaying(number)
                      ? parent->ShowVideo(GetSafeHwnd(), channel->GetPlayStreamMode() == 0, number)
                      : parent->StartLiveView(GetSafeHwnd(), number);
  if (!ok)
    return FALSE;
  m_channel = channel;
  // A device that opens at once plays now; the others tell it with their channel-open result.
  m_playing = parent->IsPlaying(number) != 0;
  channel->SetWndIndex(m_index);
  UpdateTitle();
  ChangeChIcon(kChannelLinked, channel, 1);
  return TRUE;
}

void CVideoPViewDlg::CloseChannel() {
  CDeviceBase* channel = std::exchange(m_channel, nullptr);
  m_playing = false;
  if (!channel)
    return;
  if (CIDevice* parent = ParentOf(channel))
    parent->StopLiveView(long(channel->GetChannelNumber()));
  channel->SetWndIndex(-1);
  ChangeChIcon(kChannelLinked, channel, 0);
  m_title.clear();
  update();
}

void CVideoPViewDlg::UpdateConnectState(CDeviceBase* channel, int connected) {
  if (!channel || channel != m_channel)
    return;
  if (connected) {
    channel->SetWndIndex(m_index);
    m_playing = true;
    UpdateTitle();
    return;
  }
  channel->SetWndIndex(-1);
  m_playing = false;
  m_title.clear();
  if (CIDevice* parent = ParentOf(channel))
    parent->StopLiveView(long(channel->GetChannelNumber()));
  update();
}

void CVideoPViewDlg::UpdateTitle() {
  CIDevice* parent = ParentOf(m_channel);
  m_title = parent ? parent->GetDeviceName() + "-" + m_channel->GetDeviceName() : QString();
  update();
}

void CVideoPViewDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!m_channel)
    return;
  // The title has a strip of its own so that it never covers the picture's own captions.
  const QRect strip(0, 0, width(), std::min(kTitleHeight, height()));
  if (const auto surface = VideoSurface::Find(GetSafeHwnd())) {
    const QImage frame = surface->TakeFrame();
    if (!frame.isNull())
      painter.drawImage(rect().adjusted(0, strip.height(), 0, 0), frame);
  }
  painter.fillRect(strip, QColor(24, 28, 36));
  painter.setPen(m_playing ? QColor(235, 238, 242) : QColor(140, 148, 160));
  painter.drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(m_title, Qt::ElideRight, strip.width() - 12));
}
