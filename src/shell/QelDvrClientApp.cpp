#include "shell/QelDvrClientApp.h"
#include "users/ConfigArchive.h"

#include "adapters/AdapterDevice.h"
#include "adapters/DevsimDevice.h"
#include "adapters/LanSearchSdk.h"
#include "adapters/LoginProbes.h"
#include "adapters/P2PSdk.h"
#include "adapters/ZelkSdk.h"
#include "devadmin/DeviceDomainInfo.h"
#include "devadmin/DeviceSetupDlg.h"
#include "devadmin/RemoteConfigDlg.h"
#include "devadmin/RemoteConfigHosts.h"
#include "device/DeviceCache.h"
#include "device/HostClassifier.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/ZhiNuoDevice.h"
#include "device/tree/RemoteConfig.h"
#include "events/DeviceEventCallback.h"
#include "events/DeviceFolders.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "foundation/SystemInfo.h"
#include "foundation/UiLanguage.h"
#include "foundation/XmlDocument.h"
#include "platform/Folders.h"
#include "platform/Format.h"
#include "platform/ProgramRestart.h"
#include "platform/SettingsStore.h"
#include "servers/VtduMgr.h"
#include "shell/AboutDlg.h"
#include "shell/AppWizardHost.h"
#include "shell/DemoDevices.h"
#include "shell/DlgInfo.h"
#include "shell/LocalDatabase.h"
#include "shell/LoginDlg.h"
#include "shell/MainFrame.h"
#include "shell/OncePerCause.h"
#include "shell/SingleInstance.h"
#include "shell/SplashWnd.h"
#include "shell/StartupWizard.h"
#include "users/LogServer.h"
#include "users/LoggedFileMoves.h"
#include "users/UserRegister.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace {

std::atomic<CQelDvrClientApp*> currentApp{nullptr};

// Hands every event of the application to PreTranslateMessage.
class AppEventFilter : public QObject {
public:
  explicit AppEventFilter(CQelDvrClientApp* app) : app_(app) {}
  bool eventFilter(QObject* target, QEvent* event) override {
    return app_->PreTranslateMessage(target, event);
  }

private:
  CQelDvrClientApp* app_;
};

bool isEditBox(const QObject* target) {
  return qobject_cast<const QLineEdit*>(target) || qobject_cast<const QTextEdit*>(target) ||
         qobject_cast<const QAbstractSpinBox*>(target);
}

} // namespace

CQelDvrClientApp& TheApp() {
  if (CQelDvrClientApp* app = currentApp.load())
    return *app;
  static CQelDvrClientApp fallback; // registers itself
  return fallback;
}

int CurselOfInstallLanguage(const QString& value) {
  static const char* const values[] = {"2052", "1033", "1046", "1049"};
  for (int i = 0; i < 4; ++i)
    if (value == QLatin1String(values[i]))
      return i + 1;
  return 0;
}

WORD LanguageIdOfIndex(int index) {
  static const WORD ids[] = {2052, 1033, 2070, 1049};
  return index >= 0 && index < 4 ? ids[index] : 0;
}

void ApplyConnectionTime(int value) {
  // The transfer-stream client takes (5, value, 10); it is not part of the adapter layer yet.
  DebugTrace(u"ApplyConnectionTime %d: no transfer-stream client\n", value);
}

CQelDvrClientApp::CQelDvrClientApp()
    : m_Arguments(QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList()),
      m_previousApp(currentApp.exchange(this)) {}

CQelDvrClientApp::~CQelDvrClientApp() {
  // The windows still showing a channel close it on the way: its device must still be there.
  m_mainWindow.reset();
  DestroyDeviceCache();
  if (m_importCheckerSet)
    SetImportChecker({});
  CQelDvrClientApp* self = this;
  currentApp.compare_exchange_strong(self, m_previousApp);
  if (m_eventFilter)
    qApp->removeEventFilter(m_eventFilter.get());
  if (m_ownsDbSink)
    SetDbErrorSink({});
  if (m_pConnection && AppConnection() == m_pConnection)
    SetAppConnection(nullptr);
}

BOOL CQelDvrClientApp::InitInstance() {
  if (qApp && !m_eventFilter) {
    m_eventFilter = std::make_unique<AppEventFilter>(this);
    qApp->installEventFilter(m_eventFilter.get());
  }
  m_strAppPath = GetModuleDirectory();
  m_strSkinPath = Skin::Folder();
  InitDeviceSdks();
  ListLocalAddresses();
  const bool ours = ClaimProgramFolder();
  LoadSystemConfig();
  LoadTextTables();
  InstallDbErrorSink();
  m_ownsDbSink = true;
  m_startupCauses = std::make_shared<OncePerCause>();
  SetDbErrorSink(OncePerCauseSink(SetDbErrorSink({}), m_startupCauses));
  if (!m_strConfigRepair.isEmpty())
    ShowMessage(m_strConfigRepair, GetLanText(10122), 0);
  if (!m_strUndecodedConfig.isEmpty())
    ShowMessage(FormatText(GetLanText(13590), m_strUndecodedConfig), GetLanText(10292), 0);
  if (m_SettingsRepair.size() == 3)
    ShowMessage(m_SettingsRepair[2].isEmpty()
                    ? QString("\"%1\" cannot be read (%2) and cannot be kept aside.")
                          .arg(m_SettingsRepair[0], m_SettingsRepair[1])
                    : FormatText(GetLanText(13603), m_SettingsRepair[0], m_SettingsRepair[1],
                                 m_SettingsRepair[2]),
                GetLanText(10122), 0);
  if (!m_ImportRefusal.IsEmpty())
    ShowMessage(ImportRefusalText(), GetLanText(10122), 0);
  if (!m_TableProblems.isEmpty())
    ShowMessage(m_TableProblems.join('\n'), GetLanText(10122), 0);
  if (!ours) {
    m_bSaveConfigAtExit = 0; // the configuration belongs to the running program
    ShowMessage(GetLanText(10123), GetLanText(10292), 0);
    m_instance->ActivateRunning();
    return FALSE;
  }

  if (const WORD id = LanguageIdOfIndex(m_nLanguage))
    m_LangID = id;
  SetUiLanguage(m_LangID);
  if (!OpenDatabase() || !RunUserStep())
    return FALSE;

  EnableSplashScreen(m_Arguments.contains(QStringLiteral("--splash")));
  if (m_Arguments.contains(QStringLiteral("--demo")))
    AddDemoDevices(SimulatorPlaceArgument(m_Arguments, QStringLiteral("--demo-at"))
                       .value_or(DefaultDemoPlace()));
  QStringList importNotes; // for the operation log, which starts with the main frame
  if (!m_ImportRefusal.IsEmpty())
    importNotes << ImportRefusalText();
  QStringList apart;
  if (const QStringList kept = MoveImportedDeviceFolders(&apart); !kept.isEmpty())
    apart.prepend(FormatText(GetLanText(13622), kept.join(QStringLiteral(", "))));
  for (const QString& note : apart) {
    importNotes << note;
    ShowMessage(note, GetLanText(10292), 0);
  }
  CreateRecordFolders();
  CreateDeviceCache();
  m_DocTemplate.emplace();
  InitZhiNuoSdk();
  PublishUser();
  CreateMainFrame();
  // Before anyone logged in: rows of no user, which the administrators list.
  for (const QString& note : importNotes)
    TLogServer::Instance().WriteUnownedLog(note, 1, 10003);
  RegisterDeviceEventCallback();
  OfferSetupWizard();
  m_bStarted = 1;
  m_startupCauses->Stop();
  DebugTrace(u"Start-up: complete\n");
  return TRUE;
}

void CQelDvrClientApp::ListLocalAddresses() {
  m_LocalIpList.clear();
  std::vector<std::string> addresses;
  GetLocalIpList(&addresses);
  for (const std::string& a : addresses)
    m_LocalIpList << QString::fromStdString(a);
}

// Nothing in the program folder is written before it is known to be ours: then the
// installation's language and a waiting import are applied. False when another program has it.
bool CQelDvrClientApp::ClaimProgramFolder() {
  m_instance = std::make_unique<SingleInstance>(m_strAppPath);
  if (!m_instance->Claim(WaitPidArgument(m_Arguments)))
    return false;
  QObject::connect(m_instance.get(), &SingleInstance::activationRequested,
                   [this] { OnActivationRequest(); });
  RemoveLeftoversOfKilledRun();                    // the folder is ours now
  m_SettingsRepair = KeepUnreadableSettingsFile(); // before the store is read or written
  m_strConfigRepair = RepairSystemConfigFile();
  m_strUndecodedConfig = KeepUndecodedSystemConfig(); // before any save meets its bytes
  ApplyInstallLanguage();
  ImportConfig();
  SetImportChecker([this](const QString& folder) { return CheckImportFolder(folder); });
  m_importCheckerSet = true;
  return true;
}

int CQelDvrClientApp::ExitInstance() {
  if (m_exited)
    return 0;
  m_exited = true;
  if (m_bSaveConfigAtExit)
    SaveSystemConfig();
  if (m_bStarted)
    ReleaseNetLib();
  DestroyDeviceCache();
  ReleaseDeviceSdks();
  return 0;
}

// The installation's language becomes the selected language of Systemcfg.xml. The file is
// written back whenever it has a Config root, as the installer's step always did.
void CQelDvrClientApp::ApplyInstallLanguage() {
  QString value;
  if (!ReadInstallLanguageValue(&value))
    return;
  const int cursel = CurselOfInstallLanguage(value);
  const QString path = Folders::ProgramPath(QString::fromUtf16(kSystemCfgFileName));
  CXmlDocument doc;
  if (!doc.LoadFile(path) || !doc.FindElement("Config"))
    return;
  doc.EnterElement();
  if (doc.FindElement("Language") && cursel)
    doc.SetAttributeInt(doc.GetCurrentElement(), "cursel", cursel);
  doc.LeaveElement();
  if (!doc.SaveFile(path))
    DebugTrace(u"Install language: %s not saved: %s\n", path, doc.GetResult());
}

// A table file that cannot be read gives way to the shipped table; why is kept to be shown once.
void CQelDvrClientApp::LoadTextTables() {
  COperationTable& operations = COperationTable::Global();
  CLanTable& texts = CLanTable::Global();
  operations.Load(m_strOperationTable);
  texts.Load(m_strLanTable);
  for (const TextTableProblem* problem : {&operations.LoadFailure(), &texts.LoadFailure()}) {
    if (problem->path.isEmpty())
      continue;
    DebugTrace(u"Text table not read: %s\n", problem->Text());
    // In words where a table could be read, whose texts then stand in.
    const QString words = GetLanText(13600);
    if (problem->line > 0 && !problem->usedInstead.isEmpty() && !words.isEmpty())
      m_TableProblems << FormatText(words, problem->path, problem->line, problem->reason,
                                    problem->usedInstead);
    else
      m_TableProblems << "Text table not read: " + problem->Text();
  }
}

bool CQelDvrClientApp::OpenDatabase() {
  LocalDatabaseOptions options;
  options.programDir = m_strAppPath;
  const QString script = DatabaseScriptName(m_nLanguage);
  if (!script.isEmpty())
    options.scriptPath = Folders::FindFile(script);
  options.password = DatabasePassword();
  options.localAddress = m_LocalIpList.value(0);
  options.show = [this](const QString& text, const QString& caption) {
    if (!caption.isEmpty() || m_startupCauses->First(text))
      ShowMessage(text, caption.isEmpty() ? GetLanText(10122) : caption, 0);
  };
  const LocalDatabase database = OpenLocalDatabase(options);
  if (!database.connection)
    return false;
  m_pConnection = database.connection;
  SetAppConnection(m_pConnection);
  // The log rows name the files that a rename or an import moves where they lie then.
  SetMovedFilesSink([](const std::map<QString, QString>& moved) { RepointLoggedFiles(moved); });
  RenameDefaultNames(*m_pConnection, m_nLanguage);
  return true;
}

// The first administrator's registration on a database without users, the login otherwise. A
// user count that cannot be read ends start-up: it must not open the registration.
bool CQelDvrClientApp::RunUserStep() {
  bool ok = false;
  const int users = GetRecordCount("SELECT * FROM [UserList]", {}, &ok);
  if (!ok)
    return false;
  if (users < 1) {
    DebugTrace(u"Start-up: registration step\n");
    // Anything but OK ends the start: a cancel, or the dialog's loop ended from outside.
    if (RunUserRegistration() != IDOK) {
      ExitInstance();
      return false;
    }
  } else {
    DebugTrace(u"Start-up: login step\n");
    if (RunLogin() != IDOK) {
      ExitInstance();
      return false;
    }
  }
  return true;
}

// The registered administrator becomes the current user.
int CQelDvrClientApp::RunUserRegistration() {
  CUserRegister dialog;
  DebugTrace(u"CUserRegister: shown\n");
  const int result = dialog.DoModal();
  if (result == IDOK) {
    m_strUserName = dialog.m_strUserName;
    UserID = dialog.m_nUserID;
    UserLevel = dialog.m_nUserLevel;
    m_UserRights = dialog.m_UserRights;
  }
  return result;
}

// The login dialog sets the current user itself.
int CQelDvrClientApp::RunLogin() {
  CLoginDlg dialog;
  dialog.m_nMode = CLoginDlg::kModeLogin;
  return dialog.DoModal();
}

void CQelDvrClientApp::OnAppAbout() {
  CAboutDlg dialog(m_pMainWnd);
  dialog.DoModal();
}

bool CQelDvrClientApp::CheckRight(UserRights right) {
  if (m_UserRights & right)
    return true;
  ShowMessage(GetLanText(10616), GetLanText(10292), 0);
  return false;
}

bool CQelDvrClientApp::CheckPage(GuardedPage page) {
  return MayOpen(page, m_UserRights) || CheckRight(GuardOf(page).right);
}

int CQelDvrClientApp::ShowMessage(const QString& text, const QString& caption, int type) {
  return MyMessageBox::Show(text, caption, type);
}

void CQelDvrClientApp::InstallDbErrorSink() { MyMessageBox::InstallDbErrorBox(); }

void CQelDvrClientApp::OnActivationRequest() {
  DebugTrace(u"Start-up: a second start asks for this program\n");
  QWidget* window = m_pMainWnd ? m_pMainWnd.data() : QApplication::activeModalWidget();
  if (!window)
    return;
  if (window == m_pMainWnd)
    window->showMaximized();
  window->raise();
  window->activateWindow();
}

BOOL CQelDvrClientApp::CreateMainFrame() {
  auto frame = std::make_unique<CMainFrame>();
  if (frame->OnCreate() != 0)
    return FALSE;
  // Covers the screen even where no window manager maximises windows.
  frame->setGeometry(frame->screen()->availableGeometry());
  frame->showMaximized();
  m_pMainWnd = frame.get();
  m_mainWindow = std::move(frame);
  SendMessage(static_cast<CMainFrame*>(m_pMainWnd.data())->GetSafeHwnd(), WM_MAINFRAME_READY);
  return TRUE;
}

// What the rest of the program reads of the logged-in user.
void CQelDvrClientApp::PublishUser() {
  TTreeContext& context = TreeContext();
  context.UserID = UserID;
  context.UserLevel = UserLevel;
  context.UserRights = DWORD(m_UserRights);
  context.PreviewMode = PreviewMode;
  context.RecordStreamMode = STREAM_MODE(m_SysConfig.RecordConfig.RecordStreamType);
  context.WriteLog = [](const QString& detail, int type, int subType) {
    TLogServer::Instance().WriteLog(detail, type, subType);
  };
  context.WriteUnownedLog = [](const QString& detail, int type, int subType) {
    TLogServer::Instance().WriteUnownedLog(detail, type, subType);
  };
  context.WriteLogAt = [](const QString& detail, int type, int subType, bool ofUser,
                          const QDateTime& at) {
    TLogServer::Instance().WriteLogAt(detail, type, subType, ofUser, at);
  };
  TLogServer::Instance().SetCurrentUser(m_strUserName, UserID);
}

void CQelDvrClientApp::OfferSetupWizard() {
  if (!m_pMainWnd)
    return;
  if (!OffersWizardAtStartUp(m_SysConfig.StartupDisplayWizard != 0,
                             m_Arguments.contains(QStringLiteral("--no-wizard")), m_UserRights)) {
    DebugTrace(u"Start-up: no setup wizard\n");
    return;
  }
  QTimer::singleShot(0, m_pMainWnd.data(), [] {
    DebugTrace(u"Start-up: setup wizard\n");
    ShowSetupWizard();
  });
}

void CQelDvrClientApp::WinHelp() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(Folders::FindFile("ZUD.pdf")));
}

void CQelDvrClientApp::EnableSplashScreen(bool enable) {
  m_bShowSplash = enable ? 1 : 0;
  CSplashWnd::EnableSplashScreen(enable);
}

BOOL CQelDvrClientApp::PreTranslateMessage(QObject* target, QEvent* event) {
  Q_UNUSED(target); // a key goes to the focus widget, whichever window first receives it
  const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
  if (key && isEditBox(QApplication::focusWidget()))
    return FALSE;
  return CSplashWnd::PreTranslateAppMessage(event);
}

// ---- Steps of the device adapter layer and the device model

void CQelDvrClientApp::InitDeviceSdks() {
  if (!m_bP2PSdkStarted) {
    VornIOTC_Init();
    VornIOTC_AVInit(256);
    m_bP2PSdkStarted = 1;
  }
  if (!m_bLanSearchSdkStarted) {
    if (const auto search = SimulatorPlaceArgument(m_Arguments, QStringLiteral("--search-at")))
      DevsimDevice::SetSearchEndpoint(search->address, std::uint16_t(search->port));
    IP_NET_DVR_Init();
    m_bLanSearchSdkStarted = 1;
  }
}

void CQelDvrClientApp::ReleaseDeviceSdks() {
  if (m_bP2PSdkStarted) {
    VornIOTC_AVUnInit();
    VornIOTC_UnInit();
    m_bP2PSdkStarted = 0;
  }
  if (m_bLanSearchSdkStarted) {
    IP_NET_DVR_Cleanup();
    m_bLanSearchSdkStarted = 0;
  }
}

void CQelDvrClientApp::ReleaseNetLib() {
  // The transfer-stream client and the player of the adapter layer are released here.
}

// The cache builds its devices through the adapter layer.
void CQelDvrClientApp::CreateDeviceCache() {
  InstallAdapterDevices();
  // The device loader classifies domain hosts with the platform look-up and the ZELK probe.
  HOST_SERVICES services;
  services.DeviceInfo = LookUpDomainDevice;
  services.Probe = [](const QString& host, int port, const QString& user, const QString& password) {
    return TestLoginZELK(host, port, user, password);
  };
  SetHostServices(services);
  InstallRemoteConfigHosts();
  TRemoteConfigDlg::SetServerLookup([](int id, TRANSFER_SERVER_ADDRESS* out) {
    VtduInfo server;
    if (VtduMgr::Instance().GetVtdu(id, server) != 0)
      return false;
    *out = {QString::fromUtf8(server.SvrIP), server.svrPort, server.svrWebPort};
    return true;
  });
  m_pDeviceCache = new TDeviceCache();
  // The devices loaded with the tree get their login threads from the supervisor, off this thread.
  m_pDeviceCache->HoldLoginThreads();
  RegisterDeviceCache(m_pDeviceCache);
}

void CQelDvrClientApp::DestroyDeviceCache() {
  delete m_pDeviceCache; // unregisters itself
  m_pDeviceCache = nullptr;
}

void CQelDvrClientApp::InitZhiNuoSdk() { CZhiNuoDevice::InitZhiNuoNetSdk(m_pDeviceCache); }

void CQelDvrClientApp::RegisterDeviceEventCallback() {
  CIDevice::st_messageCallback(&OnDeviceMessage);
}
