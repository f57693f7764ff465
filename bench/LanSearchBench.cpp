// LAN search with a thousand answers: the simulator's search port answers one probe of the
// device-management search page (`TServerScanfDlg`, the own-SDK method) with 1,000 devices; the
// time until the page lists them all, and the UI thread's answer time meanwhile. See README.md.
#include "BenchRun.h"
#include "DeviceSimulator.h"

#include "adapters/DevsimDevice.h"
#include "adapters/DevsimSearch.h"
#include "devadmin/FoundDeviceAdder.h"
#include "devadmin/FoundDeviceRules.h"
#include "devadmin/SearchDeviceInfo.h"
#include "devadmin/SearchRecordParser.h"
#include "devadmin/ServerScanfDlg.h"
#include "device/TreeContext.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "shell/LocalDatabase.h"
#include "support/WaitUntil.h"
#include "widgets/SkinTheme.h"
#include "widgets/SortListCtrl.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kWaitMs = 30000;
constexpr int kProbeEveryMs = 5;
constexpr int kOwnSdkMethod = 1;
constexpr int kSearchWindowMs = 3500; // the SDK's search listens 3 s

// The search packet of the i-th simulated device: its own address and MAC.
QByteArray AnswerRecord(int i) {
  devsim::DeviceInfo info;
  info.typeCode = 64;
  info.channels = 4;
  info.name = QStringLiteral("Cam %1").arg(i + 1);
  info.mac = QStringLiteral("00:1A:%1:%2:00:01")
                 .arg(i >> 8, 2, 16, QLatin1Char('0'))
                 .arg(i & 0xFF, 2, 16, QLatin1Char('0'));
  info.dataPort = 8200;
  info.httpPort = 80;
  const QString address = QStringLiteral("127.1.%1.%2").arg(i >> 8).arg((i & 0xFF) + 1);
  return devsim::VendorSearchRecord(devsim::SearchMethod::Zelk, address, info);
}

// The UI thread's answer time: a timer every 5 ms, its lateness.
class TimerProbe {
public:
  TimerProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kProbeEveryMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const double now = double(clock_.nsecsElapsed()) / 1e6;
      if (last_ >= 0)
        delays_.push_back(std::max(0.0, now - last_ - kProbeEveryMs));
      last_ = now;
    });
  }
  void Start() {
    delays_.clear();
    last_ = -1;
    clock_.start();
    timer_.start();
  }
  void Stop() { timer_.stop(); }
  double Percentile(double p) {
    if (delays_.empty())
      return 0;
    std::sort(delays_.begin(), delays_.end());
    return delays_[size_t(double(delays_.size() - 1) * p)];
  }

private:
  QTimer timer_;
  QElapsedTimer clock_;
  std::vector<double> delays_;
  double last_ = -1;
};

// A program folder, the encrypted database and the language table the page reads.
class Client {
public:
  bool Start() {
    Folders::SetProgramDir(home_.path());
    Folders::SetResourceDir(QStringLiteral(VZ_RESOURCE_DIR));
    SettingsStore::setFile(home_.path() + QStringLiteral("/settings.ini"));
    CLanTable::Global().Load(QStringLiteral("LanTable-en.xml"));
    ApplySkinTheme();
    LocalDatabaseOptions options;
    options.programDir = home_.path();
    options.scriptPath = QStringLiteral(VZ_RESOURCE_DIR "/SoftData_en.ini");
    options.password = QByteArrayLiteral("bench");
    options.localAddress = QStringLiteral("127.0.0.1");
    db_ = OpenLocalDatabase(options);
    if (!db_.connection)
      return false;
    SetAppConnection(db_.connection);
    // The operator who searches: an administrator, whose search button the page enables.
    TreeContext().UserLevel = kUserLevelAdministrator;
    TreeContext().UserRights = 0x7FFF;
    return true;
  }
  ~Client() { SetAppConnection(nullptr); }

private:
  QTemporaryDir home_;
  LocalDatabase db_;
};

void BM_LanSearch(benchmark::State& state) {
  const int answers = int(state.range(0)) / (ShortRun() ? 5 : 1);
  Client client;
  SimulatorConfig config;
  config.searchPort = 0;
  DeviceSimulator sim(config);
  QString error;
  if (!client.Start() || !sim.Start(&error)) {
    state.SkipWithError(qPrintable(QStringLiteral("cannot start: ") + error));
    return;
  }
  DevsimDevice::SetSearchEndpoint(QStringLiteral("127.0.0.1"), sim.SearchPort());
  std::vector<QByteArray> records;
  for (int i = 0; i < answers; ++i)
    records.push_back(AnswerRecord(i));

  TServerScanfDlg page;
  page.resize(1000, 600);
  page.show();
  CSortListCtrl* list = page.ResultList();
  auto* search = page.findChild<QPushButton*>(QString::number(TServerScanfDlg::IDC_SEARCH));
  TimerProbe probe;
  double listedMs = 0, worst = 0, p99 = 0;
  int listed = 0;
  for (auto _ : state) {
    // The page's own opening search ends first; its probe must not take the answers.
    if (!WaitUntil([&] { return search->isEnabled(); }, kWaitMs)) {
      state.SkipWithError("the search button stayed off");
      return;
    }
    for (const QByteArray& r : records)
      sim.InjectSearchAnswer(devsim::SearchMethod::Zelk, r);
    page.MethodCombo()->setCurrentIndex(kOwnSdkMethod);
    probe.Start();
    QElapsedTimer wall;
    QMetaObject::Connection lastRow =
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted,
                         [&] { listedMs = double(wall.nsecsElapsed()) / 1e6; });
    wall.start();
    QTest::mouseClick(search, Qt::LeftButton);
    // Until all are listed, or the search's window passed and what arrived is all there is.
    WaitUntil([&] { return list->GetItemCount() >= answers; }, kSearchWindowMs);
    QObject::disconnect(lastRow);
    probe.Stop();
    listed = list->GetItemCount();
    worst = probe.Percentile(1.0);
    p99 = probe.Percentile(0.99);
  }

  // Yardsticks of the same run: the same probe answered into a bare collector (the network and
  // the simulator alone), and the page's per-answer work in one bare loop (parse, row texts, a
  // row in a list of the same kind).
  for (const QByteArray& r : records)
    sim.InjectSearchAnswer(devsim::SearchMethod::Zelk, r);
  QElapsedTimer bare;
  bare.start();
  int received = 0;
  devsim::SearchDevices(QStringLiteral("127.0.0.1"), sim.SearchPort(),
                        devsim::SearchProbe{devsim::SearchMethod::Zelk, {}}, kSearchWindowMs,
                        [&](const devsim::SearchAnswer&) { return ++received < answers; });
  const double bareReceiveMs = double(bare.nsecsElapsed()) / 1e6;

  CSortListCtrl plain;
  plain.SetHeadings(GetLanText(11820));
  plain.LoadColumnInfo(kFoundColumnCount);
  plain.SetCheckBoxes(TRUE);
  plain.resize(1000, 600);
  plain.show();
  bare.restart();
  for (int i = 0; i < answers; ++i) {
    SearchDeviceInfo record;
    NETWORK_MODIFY_INFO net;
    QString why;
    ParseSearchPacket(records[size_t(i)], &record, &net, &why);
    const QStringList texts = FoundRowTexts(record, i + 1);
    const int row = plain.AddItem(texts);
    plain.SetCheck(row, IsDeviceInDevMng(texts[kFoundIp], texts[kFoundDataPort]));
  }
  QCoreApplication::processEvents();
  const double bareRowsMs = double(bare.nsecsElapsed()) / 1e6;

  // The load: the answers the simulator sent that the network delivered to a bare collector.
  CheckLoad(state, "answers", answers, received);
  state.counters["listed"] = listed;
  state.counters["listed_ms"] = listedMs;
  state.counters["ui_delay_p99_ms"] = p99;
  state.counters["ui_delay_max_ms"] = worst;
  state.counters["bare_received"] = received;
  state.counters["bare_receive_ms"] = bareReceiveMs;
  state.counters["bare_rows_ms"] = bareRowsMs;
  state.counters["refused"] = page.RefusedPackets();
}

BENCHMARK(BM_LanSearch)
    ->ArgNames({"answers"})
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
