#pragma once
// Remote configuration of a device: which configuration window a device family gets, and the
// services that show those windows. The windows themselves belong to device administration and
// the adapter layer, which install an opener; a family whose window nobody offers is told apart
// by the opener's answer, and the caller then says that the control is unavailable.
//
// The system's own devices (and ONVIF devices) are told apart by the kind word of their device
// block, read with the SDK's server-configuration query.

#include "platform/WinTypes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class CIDevice;
class QWidget;

enum class RemoteConfigHost {
  None,
  DvrConfig,           // CDlgDVRConfig: DVR devices
  TopSeeConfig,        // CRemoteCfgDlg: TopSee devices, with the device and the language
  SurveillanceControl, // CSurveillancectrlctrl1: ZhiNuo devices
  XMConfig,            // DlgXMConfig: XM devices
  DeviceSetup,         // the adapter's own setup (ShowSetup) in the owner's configuration control
  TsConfig,            // CTsConfig: devices of the configuration module
  DmsRemoteConfig,     // CDMSRemoteCfgDlg: the other devices of the SDK
};

// Where the request came from: the device-management tree, the preview window's menu or the F5
// key. Each keeps its own surveillance control.
enum class RemoteConfigEntry { Tree, Preview, Key };

// What a window is given before it is shown.
struct REMOTE_CONFIG_REQUEST {
  RemoteConfigHost Host = RemoteConfigHost::None;
  RemoteConfigEntry Entry = RemoteConfigEntry::Tree;
  CIDevice* Device = nullptr; // the device of the node
  QString HostName;
  long Port = 0;
  QString UserName;
  QString Password;
  long LoginHandle = 0;
  int StreamMode = 0;
};

// The SDK's device block of the kind query.
inline constexpr DWORD kServerKindQuery = 0x20000;
inline constexpr int kServerKindBlockSize = 168;
inline constexpr std::uint32_t kKindOwnDevice = 100004;
inline constexpr std::uint32_t kKindConfigModule = 0x10D30003;
using SERVER_KIND_BLOCK = std::array<BYTE, kServerKindBlockSize>;

struct REMOTE_CONFIG_SERVICES {
  // ZELK_GetServerConfig (login handle, command, buffer, length): 0 with the buffer filled. None:
  // every query fails.
  std::function<int(long handle, DWORD command, void* buffer, DWORD length)> GetServerConfig;
  // Shows the window of the request modally: 1 when the family has one (whatever its own answer
  // was), 0 when nothing offers that window. None: no window is offered.
  std::function<int(const REMOTE_CONFIG_REQUEST& request)> OpenHost;
};
void SetRemoteConfigServices(const REMOTE_CONFIG_SERVICES& services);
REMOTE_CONFIG_SERVICES GetRemoteConfigServices();

// What the device-management tree does for a device of a type and link state.
enum class RemoteConfigStep {
  Nothing,
  OfflineMessage, // the device's last error
  Open,           // the window of Host
  QueryKind,      // the SDK's kind query decides (ServerKindHost)
};
struct REMOTE_CONFIG_PLAN {
  RemoteConfigStep Step = RemoteConfigStep::Nothing;
  RemoteConfigHost Host = RemoteConfigHost::None;
  friend bool operator==(const REMOTE_CONFIG_PLAN&, const REMOTE_CONFIG_PLAN&) = default;
};
REMOTE_CONFIG_PLAN PlanRemoteConfig(int type, bool online);

// A fresh block: zeroed, its size in the first word.
SERVER_KIND_BLOCK NewServerKindBlock();
// The window that the kind query's result and block select: the device's own setup when the query
// failed or the kind is the system's own, the configuration module for its kind with a module
// flag set, the SDK's generic window otherwise.
RemoteConfigHost ServerKindHost(int queryResult, const SERVER_KIND_BLOCK& block);
// The device's own setup in the entry point's configuration control (none: nothing happens). When
// it cannot show, the failure is reported after a failed kind query from every entry point, after
// the system's own kind only from the tree. 1 when the setup showed.
int ShowOwnSetup(CIDevice* device, QWidget* control, RemoteConfigEntry entry, bool queryFailed);
// Runs the kind query with the handle (a handle of 0 is not asked: the block stays zeroed) and
// returns its result (0 success).
int QueryServerKind(long loginHandle, SERVER_KIND_BLOCK* block);
// The same off the user-interface thread, which never waits on a device: the query runs on a
// worker and then goes on here, on the user-interface thread, with its result and block. While
// one query of the device waits, a second is not asked (false).
bool QueryServerKindThen(CIDevice* device,
                         std::function<void(int result, const SERVER_KIND_BLOCK& block)> then);
// Whether a kind query still waits for its device.
bool ServerKindQueriesPending();
