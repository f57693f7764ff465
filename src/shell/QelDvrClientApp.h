#pragma once
// CQelDvrClientApp: the application object, the one place of process-wide state (folders, text
// tables, the database connection, the current user, the language, the system configuration and
// the device cache), and the start-up sequence of the whole program (InitInstance).
//
// main() builds one instance, which becomes the process's application (TheApp); other code
// reads and writes its members directly, on the user-interface thread. An instance built later,
// as tests do, takes over until it is destroyed.
//
// Start-up order: folders, the device SDKs, the local addresses, the single-instance check (a
// second start for the same program folder writes nothing there, shows text 10123, brings the
// running program to the front and ends), the installation language, the import folder,
// Systemcfg.xml, the text tables, the database (a failed open is shown and ends start-up), the
// registration of the first administrator or the login (a cancel of either ends start-up), the
// command line, the recording folders, the device cache, the main frame and the device-event
// callback.

#include "foundation/LanTable.h"
#include "foundation/UiLanguage.h"
#include "platform/DbConnection.h"
#include "platform/WinTypes.h"
#include "shell/QelDvrClientDoc.h"
#include "shell/SystemConfig.h"
#include "users/PageRights.h"
#include "users/UserRights.h"
#include "wizard/SetupWizardDlg.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QEvent;
class QObject;
class QWidget;
class OncePerCause;
class SingleInstance;
class TDeviceCache;

inline constexpr unsigned WM_MAINFRAME_READY = 2124;
inline constexpr char16_t kImportFolderName[] = u"SystempConfig";

class CQelDvrClientApp {
public:
  CQelDvrClientApp();
  virtual ~CQelDvrClientApp();
  CQelDvrClientApp(const CQelDvrClientApp&) = delete;
  CQelDvrClientApp& operator=(const CQelDvrClientApp&) = delete;

  // The start-up sequence; FALSE ends the program, after which ExitInstance runs.
  BOOL InitInstance();
  // The exit work of an abandoned start-up; safe to run more than once. Returns the exit code.
  int ExitInstance();
  // Creates and shows the main window (a window titled "VornZUD"). TRUE when it stands.
  virtual BOOL CreateMainFrame();
  // Opens the manual "ZUD.pdf" of the program folder with the desktop's viewer.
  void WinHelp();
  // Every event of the application passes here first (from InitInstance on): presses are offered
  // to the splash window, except keys meant for an edit box. TRUE when the event was consumed.
  BOOL PreTranslateMessage(QObject* target, QEvent* event);

  // Systemcfg.xml of the program folder into the record and the members below, and back.
  void LoadSystemConfig();
  bool SaveSystemConfig(); // false when Systemcfg.xml did not take the settings
  // Puts a configuration waiting in the import folder in place; FALSE when there was none or it
  // was refused (see m_ImportRefusal).
  BOOL ImportConfig();
  // The start-up's message on a refused import, in the operator's language.
  QString ImportRefusalText() const;
  // Why the configuration unpacked into folder may not wait for the next start; empty when it
  // may. Its map rows then name their pictures where the import will put them.
  QString CheckImportFolder(const QString& folder) const;
  // What a killed program left in the program folder: the temporary files of its writes (beside
  // the settings and in "Map/") and the working folders of an import or export.
  void RemoveLeftoversOfKilledRun() const;
  // The recording folders of every recording disk, then the clip, picture and download folders.
  void CreateRecordFolders();
  // The folders of the devices that the last import named otherwise (m_ImportedRenames) follow
  // their new names, as at a rename; the paths that stayed where they were. A folder of a new name
  // that held files already went aside first: its notice in apart.
  QStringList MoveImportedDeviceFolders(QStringList* apart = nullptr);

  // Members, in the order of the application's state; see the class comment.
  QString m_strAppPath;        // the program folder, ending with '/'
  QString m_strSkinPath;       // the skin folder "SkinVorn/", ending with '/'
  QString m_strLanTable;       // file name of the language text table
  QString m_strOperationTable; // file name of the operation text table
  int ShowCaption = 0;
  int PreviewWndSpliter = 4;
  int PreWndSpType = 0;
  std::shared_ptr<db::Connection> m_pConnection;
  int m_bLocked = 0;
  int m_bLoginDlgOpen = 0;
  int m_bStarted = 0;
  int m_bSaveConfigAtExit = 1;
  QString m_strUserName;
  UserRights m_UserRights = 0;
  int UserID = 0;
  int UserLevel = 0; // 1 = administrator
  WORD m_LangID = 0;
  int m_nLanguage = 1; // 0 Simplified Chinese, 1 English, 2 Portuguese, 3 Russian
  int PreviewMode = 1; // 1 single previews, 2 view-group cycling
  QStringList m_LocalIpList;
  int m_bP2PSdkStarted = 0;
  int m_bLanSearchSdkStarted = 0;
  TDeviceCache* m_pDeviceCache = nullptr; // owned; published with RegisterDeviceCache
  SystemConfig m_SysConfig;
  CSetupWizardDlg m_SetupWizard;
  int m_bWizardAdding = 0;
  int m_bShowSplash = 0;           // the command line asked for the splash window ("--splash")
  bool m_importCheckerSet = false; // the archive import asks this application's checks
  LAN_TEXT m_ImportRefusal;  // why the waiting import was refused; worded once texts are loaded
  QString m_strImportKeptIn; // the folder its files are kept in
  // The devices of the database in place that the imported one names otherwise: folder names,
  // before and after.
  std::vector<std::pair<QString, QString>> m_ImportedRenames;
  // The folders that stay, with why: another imported device records into the new one, or the
  // device under that key is at another place now (maybe another camera).
  std::vector<std::pair<QString, QString>> m_ImportSharedFolders;
  QString m_strConfigRepair;    // why Systemcfg.xml was replaced by the shipped one; shown once
  QString m_strUndecodedConfig; // the name Systemcfg.xml with unreadable text was kept under
  QStringList m_SettingsRepair; // settings.ini kept aside: name, why, where; shown once
  QStringList m_TableProblems;  // text table files that could not be read; shown once

  // The single-document template start-up registers; none before.
  std::optional<CSingleDocTemplate> m_DocTemplate;

  QStringList m_Arguments;      // the command line; the process's own unless set before start-up
  QPointer<QWidget> m_pMainWnd; // the main window once it exists

  // A message of the shell: MyMessageBox with the text, the caption and the box type. Tests
  // replace it.
  virtual int ShowMessage(const QString& text, const QString& caption, int type);
  // The about command: the about box, modal. Tests replace it.
  virtual void OnAppAbout();
  // True when the current user has the right; otherwise the rights refusal is shown.
  bool CheckRight(UserRights right);
  // True when the current user may open the page; otherwise the rights refusal is shown.
  bool CheckPage(GuardedPage page);

protected:
  // The steps that show dialogs. Tests replace them.
  virtual int RunUserRegistration();
  virtual int RunLogin();
  // Where database errors of the helpers go while this application runs.
  virtual void InstallDbErrorSink();
  // A second start asked for the running program: the main window is shown maximised in front.
  virtual void OnActivationRequest();
  // The setup wizard over the main window once the event loop runs, when the configuration asks
  // for it at start-up and the command line does not refuse it ("--no-wizard").
  virtual void OfferSetupWizard();

private:
  // Steps of the device adapter layer and of the device model, each one call site of start-up.
  void InitDeviceSdks();
  void ReleaseDeviceSdks();
  void ReleaseNetLib();
  void CreateDeviceCache();
  void DestroyDeviceCache();
  void InitZhiNuoSdk();
  void RegisterDeviceEventCallback();
  void PublishUser();
  void EnableSplashScreen(bool enable);

  void ListLocalAddresses();
  bool ClaimProgramFolder();
  void RefuseImport(const QString& folder, const LAN_TEXT& reason);
  void ApplyInstallLanguage();
  void LoadTextTables();
  bool OpenDatabase();
  bool RunUserStep();

  std::unique_ptr<QWidget> m_mainWindow;
  std::unique_ptr<QObject> m_eventFilter;
  std::unique_ptr<SingleInstance> m_instance;
  std::shared_ptr<OncePerCause> m_startupCauses; // database errors shown once each until started
  CQelDvrClientApp* m_previousApp = nullptr;
  bool m_ownsDbSink = false;
  bool m_exited = false;
};

// The process's application object.
CQelDvrClientApp& TheApp();

// The "cursel" value of an installation language value "2052", "1033", "1046" or "1049" (1 to
// 4); 0 for any other.
int CurselOfInstallLanguage(const QString& value);
// The language id of a language index (2052, 1033, 2070, 1049); 0 for any other index.
WORD LanguageIdOfIndex(int index);

// Hands the connection-time setting to the transfer-stream client library.
void ApplyConnectionTime(int value);
