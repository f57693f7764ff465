#include "liveview/VideoPViewDlg.h"

#include "adapters/VideoSurface.h"
#include "device/IDevice.h"
#include "device/TreeContext.h"
#include "device/tree/TreeNodeOps.h"

#include <QPainter>

namespace {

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
  channel->SetWndIndex(m_index);
  UpdateTitle();
  ChangeChIcon(kChannelLinked, channel, 1);
  return TRUE;
}

void CVideoPViewDlg::CloseChannel() {
  CDeviceBase* channel = std::exchange(m_channel, nullptr);
  if (!channel)
    return;
  if (CIDevice* parent = ParentOf(channel))
    parent->StopLiveView(long(channel->GetChannelNumber()));
  channel->SetWndIndex(-1);
  ChangeChIcon(kChannelLinked, channel, 0);
  m_title.clear();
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
  if (const auto surface = VideoSurface::Find(GetSafeHwnd()); surface && m_channel) {
    const QImage frame = surface->TakeFrame();
    if (!frame.isNull())
      painter.drawImage(rect(), frame);
  }
  painter.setPen(Qt::white);
  painter.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, m_title);
}
