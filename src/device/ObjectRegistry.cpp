/*
 * Keeps one atomic pointer per class in a slot chosen by the type alone, so a setter and its
 * getter meet without a shared name. Registering again replaces the pointer, and registering null
 * empties the slot. Nothing is owned here: readers get a bare pointer and must not outlive the
 * object.
 */
#include "device/ObjectRegistry.h"

#include <atomic>

namespace {
// Built at the first call for a type, so it works during static initialisation too. T may stay
// incomplete, as only its pointer is stored.
template <class T> std::atomic<T*>& Entry() {
  static std::atomic<T*> entry{nullptr};
  return entry;
}

std::atomic<HWND> mainWindow;
} // namespace

void RegisterDeviceCache(TDeviceCache* cache) { Entry<TDeviceCache>().store(cache); }
void RegisterMainFrame(CMainFrame* frame) { Entry<CMainFrame>().store(frame); }
// The caller passes both pointers because no conversion is possible between classes that are only
// declared here. The two stores are separate, so a reader may briefly see one without the other.
void RegisterVideoMngDlg(CVideoMngDlg* dialog, IVideoGrid* grid) {
  Entry<CVideoMngDlg>().store(dialog);
  Entry<IVideoGrid>().store(grid);
}
void RegisterAlarmRecordDlg(TAlarmRecordDlg* dialog) { Entry<TAlarmRecordDlg>().store(dialog); }
void RegisterQelTree(TQelTree* tree) { Entry<TQelTree>().store(tree); }
void RegisterGroupTreeDlg(CGroupTreeDlg* dialog, IViewGroups* groups) {
  Entry<CGroupTreeDlg>().store(dialog);
  Entry<IViewGroups>().store(groups);
}
void RegisterConfigTree(TConfigTree* tree) { Entry<TConfigTree>().store(tree); }
void RegisterLeftBottomView(CLeftBottomViewDlg* dialog) {
  Entry<CLeftBottomViewDlg>().store(dialog);
}
void RegisterDeviceIndex(TDeviceIndex* table) { Entry<TDeviceIndex>().store(table); }
void RegisterMainWindow(HWND window) { mainWindow.store(window); }

TDeviceCache* GetDeviceCache() { return Entry<TDeviceCache>().load(); }
CMainFrame* GetMainFrame() { return Entry<CMainFrame>().load(); }
CVideoMngDlg* GetVideoMngDlg() { return Entry<CVideoMngDlg>().load(); }
IVideoGrid* GetVideoGrid() { return Entry<IVideoGrid>().load(); }
TAlarmRecordDlg* GetAlarmRecordDlg() { return Entry<TAlarmRecordDlg>().load(); }
TQelTree* GetQelTree() { return Entry<TQelTree>().load(); }
CGroupTreeDlg* GetGroupTreeDlg() { return Entry<CGroupTreeDlg>().load(); }
IViewGroups* GetViewGroups() { return Entry<IViewGroups>().load(); }
TConfigTree* GetConfigTree() { return Entry<TConfigTree>().load(); }
CLeftBottomViewDlg* GetLeftBottomView() { return Entry<CLeftBottomViewDlg>().load(); }
TDeviceIndex* GetDeviceIndex() { return Entry<TDeviceIndex>().load(); }
HWND GetMainWindow() { return mainWindow.load(); }
