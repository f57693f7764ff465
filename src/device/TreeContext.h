#pragma once
// What the device trees read of the application: the logged-in user, the preview mode and the
// record stream of the system configuration, and the services of later parts of the system that
// the trees call (the operation log, the notification pop-up, the map video windows, the record
// plan page). The application object fills it at start-up and keeps the preview mode current;
// until then the hooks do nothing and the user has no rights.
//
// The numbers may be read on any thread; the hooks are set and called on the UI thread.

#include "device/DeviceTypes.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

inline constexpr int kUserLevelAdministrator = 1;
inline constexpr DWORD kRightDeviceManage = 0x1;
inline constexpr DWORD kRightLiveView = 0x400;

inline constexpr int kPreviewSingle = 1;     // single previews
inline constexpr int kPreviewGroupCycle = 2; // view groups cycling

class TTreeContext {
public:
  std::atomic<int> UserID{0};
  std::atomic<int> UserLevel{0};
  std::atomic<DWORD> UserRights{0};
  std::atomic<int> PreviewMode{kPreviewSingle};
  std::atomic<int> RecordStreamMode{STREAM_MAIN};

  bool HasRight(DWORD right) const { return (UserRights.load() & right) != 0; }
  bool IsAdministrator() const { return UserLevel.load() == kUserLevelAdministrator; }

  // TLogServer::WriteLog: queues an operation-log entry (detail, type, subtype).
  std::function<void(const QString& detail, int type, int subType)> WriteLog;
  // TLogServer::WriteUnownedLog: the same under no user, for the administrators only.
  std::function<void(const QString& detail, int type, int subType)> WriteUnownedLog;
  // TLogServer::WriteLogAt: an entry of an event at a time of its own, under the current user
  // (ofUser) or none.
  std::function<void(const QString& detail, int type, int subType, bool ofUser,
                     const QDateTime& at)>
      WriteLogAt;
  // CDlgInfo::ShowInfo: the notification pop-up (text, second line).
  std::function<void(const QString& text, const QString& detail)> ShowInfo;
  // CMainFrame::FindMapVideoWnd: the map video window showing the object of a GUID.
  std::function<BOOL(const QString& guid, int* index)> FindMapVideoWnd;
  // CMainFrame::CloseMapVideoWnd.
  std::function<void(int index)> CloseMapVideoWnd;
  // RecPlanScheduleID: the record schedule chosen in the record plan page.
  std::function<int()> RecPlanScheduleID;
};

// The process-wide context.
TTreeContext& TreeContext();
