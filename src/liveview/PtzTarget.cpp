/*
 * Finds the device and channel number behind the selected preview window and wraps the SDK's
 * configuration calls for cruises. Both cruise calls take the login handle from the target's
 * parent, build a block for the zero-based channel index and hand it to the SDK.
 */
#include "liveview/PtzTarget.h"

#include "adapters/ZelkSdk.h"
#include "device/IDevice.h"
#include "liveview/VideoMngDlg.h"
#include "liveview/VideoPViewDlg.h"

#include <QTreeWidget>

PTZ_TARGET SelectedPtzTarget() {
  CVideoPViewDlg* wnd = GetSelectedPreviewWnd();
  CDeviceBase* channel = wnd ? wnd->ShownChannel() : nullptr;
  auto* device = dynamic_cast<CIDevice*>(channel);
  CIDevice* parent = device ? device->GetParentDevice() : nullptr;
  // A channel that is no CIDevice ends here too; the empty target tests false because its parent
  // is null.
  if (!parent)
    return {};
  return {channel, parent, long(channel->GetChannelNumber())};
}

bool ReadCruiseInfo(const PTZ_TARGET& target, CRUISE_INFO* info) {
  const long login = target.parent ? target.parent->GetLoginHandle() : 0;
  if (!login)
    return false;
  QByteArray block = CruiseInfoRequest(target.Index());
  // The block goes in as the request and is parsed as the answer. A result other than 0 is a
  // failure, and info is then left as it was.
  if (ZELK_GetServerConfig(login, ZELK_CFG_CRUISE_INFO, block.data(), unsigned(block.size())) != 0)
    return false;
  return ParseCruiseInfo(block, info);
}

int SendCruiseCommand(const PTZ_TARGET& target, int command, int path, int position, int preset,
                      int dwell, int speed) {
  const long login = target.parent ? target.parent->GetLoginHandle() : 0;
  if (!login)
    return -1;
  QByteArray block =
      CruiseCommandBlock(target.Index(), command, path, position, preset, dwell, speed);
  return ZELK_SetServerConfig(login, ZELK_CFG_PTZ_COMMAND, block.data(), unsigned(block.size()));
}

void StylePtzPageList(QTreeWidget* list) {
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, QColor(180, 180, 180));
  palette.setColor(QPalette::AlternateBase, QColor(160, 160, 160));
  palette.setColor(QPalette::Text, Qt::black);
  list->setPalette(palette);
  list->setAlternatingRowColors(true);
}
