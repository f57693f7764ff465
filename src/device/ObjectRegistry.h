#pragma once
// The process-wide pointers to the main objects that device threads, tree handlers and the main
// frame's event handling reach without a path through their owners. Each owner registers its
// object once, when it exists; every thread may read the entries, which stay null until then.
// The classes belong to later parts of the system and are only named here.

#include "platform/WinTypes.h"

class CGroupTreeDlg;
class IVideoGrid;
class IViewGroups;
class CLeftBottomViewDlg;
class CMainFrame;
class CVideoMngDlg;
class TAlarmRecordDlg;
class TConfigTree;
class TDeviceCache;
class TDeviceIndex;
class TQelTree;

void RegisterDeviceCache(TDeviceCache* cache);
void RegisterMainFrame(CMainFrame* frame);
// The grid and the view-group panel are published with the interface the device trees use
// (TreeLinks.h); their owners call the one-argument form.
void RegisterVideoMngDlg(CVideoMngDlg* dialog, IVideoGrid* grid);
template <class Grid> void RegisterVideoMngDlg(Grid* dialog) {
  RegisterVideoMngDlg(dialog, dialog);
}
void RegisterAlarmRecordDlg(TAlarmRecordDlg* dialog);
void RegisterQelTree(TQelTree* tree);
void RegisterGroupTreeDlg(CGroupTreeDlg* dialog, IViewGroups* groups);
template <class Panel> void RegisterGroupTreeDlg(Panel* dialog) {
  RegisterGroupTreeDlg(dialog, dialog);
}
void RegisterConfigTree(TConfigTree* tree);
void RegisterLeftBottomView(CLeftBottomViewDlg* dialog);
void RegisterDeviceIndex(TDeviceIndex* table);
// The window the login threads post to, published by the main frame's service start-up.
void RegisterMainWindow(HWND window);

TDeviceCache* GetDeviceCache();
CMainFrame* GetMainFrame();
CVideoMngDlg* GetVideoMngDlg();
IVideoGrid* GetVideoGrid();
TAlarmRecordDlg* GetAlarmRecordDlg();
TQelTree* GetQelTree();
CGroupTreeDlg* GetGroupTreeDlg();
IViewGroups* GetViewGroups();
TConfigTree* GetConfigTree();
CLeftBottomViewDlg* GetLeftBottomView();
TDeviceIndex* GetDeviceIndex();
HWND GetMainWindow();

// Hands an alarm event to the alarm record panel once the panel is registered; before that it
// does nothing. It compiles where the panel's class is complete, that is in the panel's callers.
template <class Panel = TAlarmRecordDlg, class Alarm>
void AddAlarmToRecordPanel(const Alarm& alarm) {
  if (Panel* panel = GetAlarmRecordDlg())
    panel->AddAlarm(alarm);
}
