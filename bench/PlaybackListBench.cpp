// The playback page lists a day of 100,000 record files (two channels of 50,000) of one device
// in the whole program, while a worker measures how soon the UI thread answers a posted message:
// the page may stall at most 50 ms while the list fills. See README.md for what it reports.
#include "ProgramBench.h"

#include "device/DeviceTypes.h"
#include "events/DiskServer.h"
#include "events/PlayBackOcx.h"
#include "events/RecordConfig.h"
#include "foundation/DbHelpers.h"
#include "shell/ChildView.h"
#include "shell/DlgBottomTool.h"
#include "shell/MainFrame.h"
#include "widgets/PngButton.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTime>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

const QDate kDay(2026, 1, 4);
constexpr int kChannelsListed = 2;
constexpr char kDevice[] = "Gatehouse";

// The device whose recordings are listed (it never logs in: the list is of the files on disk),
// and the administrator the program takes as logged in.
bool Prepare() {
  BenchApp app;
  if (!app.InitInstance())
    return false;
  const int area = int(ExecuteInsert("insert into AreaMng(AreaName,ParentAreaID) values(?,?)",
                                     {QStringLiteral("Bench"), 0}));
  ExecuteInsert("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,"
                "LoginName,LoginPsw) values(?,?,?,?,?,?,?,?,?)",
                {area, QString::fromLatin1(kDevice), QStringLiteral("127.0.0.1"), 9, 80,
                 DEVTYPE_VORN, 8, QStringLiteral("admin"), QStringLiteral("x")});
  ExecuteSql("insert into UserList(UserName,UserPsw,UserRight,RememberPwd,DefaultUser,UserLevel) "
             "values('admin','x','32767','0','1','1')");
  app.ExitInstance();
  return true;
}

// Files "HH_mm_ss.asf" of one byte for the seconds [0, count) of the day, in the channel's folder
// of the record folder.
bool MakeFiles(const QString& recordFolder, int channel, int count) {
  const QString folder = QStringLiteral("%1TavmoFile/REAL/Normal/%2/%3/P_%4/")
                             .arg(recordFolder, QString::fromLatin1(kDevice),
                                  kDay.toString(QStringLiteral("yyyy_MM_dd")))
                             .arg(channel, 2, 10, QChar('0'));
  if (!QDir().mkpath(folder))
    return false;
  for (int s = 0; s < count; ++s) {
    const QByteArray name = QFile::encodeName(
        folder + QTime(0, 0).addSecs(s).toString(QStringLiteral("HH_mm_ss")) + ".asf");
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
      return false;
    const bool written = ::write(fd, "x", 1) == 1;
    ::close(fd);
    if (!written)
      return false;
  }
  return true;
}

// The searches in this process; prints "key=value" lines.
int List(const QString& home, int files, int rounds) {
  const QString recordFolder = home + QStringLiteral("/rec/");
  for (int c = 0; c < kChannelsListed; ++c)
    if (!MakeFiles(recordFolder, 5 + c, files / kChannelsListed)) {
      std::fprintf(stderr, "the record files could not be made below %s\n",
                   qPrintable(recordFolder));
      return 1;
    }
  BenchApp app;
  if (!app.InitInstance())
    return 1;
  RECORD_CONFIG options;
  options.SwitchTime = 1;
  options.ResSize = 0;
  options.Disk[0] = recordFolder;
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  auto* frame = static_cast<CMainFrame*>(app.m_pMainWnd.data());
  if (!frame)
    return 1;
  CPlayBackOcx& page = *frame->ChildView()->Playback();
  frame->ChildView()->BottomTool().Button(TDlgBottomTool::IDC_PLAYBACK).click();
  if (!WaitFor([&] { return page.Searches() > 0 && !page.IsSearching(); }, 60000)) {
    std::fprintf(stderr, "the page's first search did not end\n");
    return 1;
  }
  double p99 = 0, worst = 0, listMs = 0;
  int listed = files;
  for (int round = 0; round < rounds; ++round) {
    // Another day first, so each round fills the whole list anew.
    page.DayEdit()->setDate(kDay.addDays(1));
    page.SearchButton()->click();
    if (!WaitFor([&] { return !page.IsSearching(); }, 60000))
      return 1;
    page.DayEdit()->setDate(kDay);
    page.ChannelBox()->setValue(0);
    QElapsedTimer filling;
    filling.start();
    page.SearchButton()->click();
    const auto [roundP99, roundWorst] = AnswerTimes([&] { return page.IsSearching(); });
    listMs = std::max(listMs, double(filling.nsecsElapsed()) / 1e6);
    p99 = std::max(p99, roundP99);
    worst = std::max(worst, roundWorst);
    listed = std::min(listed, page.ListedRows());
  }
  std::printf("files=%d\nlisted=%d\nlist_ms=%f\nui_delay_p99_ms=%f\nui_delay_max_ms=%f\n", files,
              listed, listMs, p99, worst);
  std::fflush(stdout);
  std::_Exit(0); // as the program ends: no thread is stopped
}

void BM_PlaybackList(benchmark::State& state) {
  const int files = BenchSetting("VZ_BENCH_FILES", 100'000, 10'000);
  const int rounds = BenchSetting("VZ_BENCH_ROUNDS", 3, 1);
  for (auto _ : state) {
    QTemporaryDir home;
    const QString noWizard = QStringLiteral("--no-wizard");
    if (!RunChild({QStringLiteral("--prepare"), home.path(), noWizard}, nullptr))
      return state.SkipWithError("the preparation failed");
    if (!RunChild({QStringLiteral("--list"), home.path(), QString::number(files),
                   QString::number(rounds), noWizard},
                  &state, 600000))
      return state.SkipWithError("the listing failed");
    CheckLoad(state, "files", files, state.counters["listed"]);
  }
}

BENCHMARK(BM_PlaybackList)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  QApplication app(argc, argv);
  if (argc == 4 && QByteArray(argv[1]) == "--prepare") {
    UseHome(QString::fromLocal8Bit(argv[2]));
    Folders::SeedProgramDir();
    return Prepare() ? 0 : 1;
  }
  if (argc == 6 && QByteArray(argv[1]) == "--list") {
    UseHome(QString::fromLocal8Bit(argv[2]));
    return List(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                QByteArray(argv[4]).toInt());
  }
  return RunBenchmarks(argc, argv);
}
