// The explorer: the whole program in this process, on an X server of its own, with the three
// demonstration devices served by the simulator, logged in once as an administrator and once as
// "kate", an ordinary user given "Entrance" of the three. Step after step it picks one of the
// actions the screen offers at that moment, found from the live widgets (every visible and enabled
// button, tab, menu and menu-bar item, list or tree item clicked, double-clicked, right-clicked,
// clicked with a modifier, ticked by its check box or dragged onto a surface or view, a painted
// surface clicked where it draws, a field filled, a key with or without modifiers, the
// notification-area icon); mostly a press that opens something, and mostly one it has taken least,
// so that it goes where it has not been. A dialog is answered by its own buttons after some of its
// fields are filled from a table of ordinary and hostile values (mostly once it offers nothing
// new), a file dialog with a real path in the walk's own folder, a print dialog by printing to a
// PDF file there, the lock screen with the password. The administrator has ordinary users to
// manage; the LAN search asks the walk's own simulator. Between steps it injects device faults from
// a thread of its own (links lost for 3, 20 and 60 s, held replies, alarms) and disk faults (the
// recording tmpfs filled, made read-only, freed). After every step it checks the invariants and
// that the user interface answered within 2 s.
//
// VZ_SOAK_SECONDS (default 60) is each walk's length; VZ_EXPLORER_SEED replays a walk as far as the
// screen is alike (each choice is drawn by the place of its widget). The seed and every step are
// printed, and at the end the dialogs met and the reach: how many of the dialogs the role can open
// it opened; a fault prints the seed and the steps that led to it.
#include "AutoLoginHome.h"
#include "DemoSimulator.h"
#include "XServer.h"

#include "adapters/DevsimDevice.h"
#include "adapters/RecordFile.h"
#include "device/DeviceTypes.h"
#include "device/ObjectRegistry.h"
#include "emap/MapVideoDlg.h"
#include "events/RecordServices.h"
#include "events/RecordSettingRules.h"
#include "foundation/LanTable.h"
#include "foundation/RecordingFolders.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "shell/ExitSoftDlg.h"
#include "shell/MainFrame.h"
#include "shell/QelDvrClientApp.h"
#include "support/DemoDevices.h"
#include "support/Invariants.h"
#include "support/ScopedMount.h"
#include "support/SoakLength.h"
#include "support/ThreadStack.h"
#include "support/WaitUntil.h"
#include "users/LogServer.h"
#include "users/PasswordHash.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <typeinfo>

namespace {

constexpr char kOrdinaryName[] = "kate";
constexpr char kOrdinaryPassword[] = "Kate-pw1";
constexpr char kAdministratorPassword[] = "Admin-pw1";

// The demonstration devices as the walk stores them: every channel on its sub stream.
std::vector<DEMO_DEVICE> WalkDevices(const DemoSimulator& sim) {
  std::vector<DEMO_DEVICE> devices;
  for (int i = 0; i < 3; ++i)
    devices.push_back({kDemoDeviceNames[i], sim.Address(i), sim.DataPort(), 1});
  return devices;
}

// The faults the walk is known to meet today, each being mended: the walk prints them and goes on.
const QList<KnownFault>& KnownFaults() {
  static const QList<KnownFault> known = {};
  return known;
}

// What the walk types into a field: ordinary values, hostile ones and names and addresses taken.
// An ordinary user types no name of a device he is not given: what he types is shown back to him,
// and the scope check cannot tell his own words from a name let out.
QStringList FieldValues(const DemoSimulator& sim, bool ordinary) {
  QStringList values = {"Hall 2",
                        "12345",
                        "",
                        "   ",
                        QString(300, 'x'),
                        "..",
                        "../../etc",
                        "O'Brien \"quoted\"",
                        "'; drop table DevMng; --",
                        QString::fromUtf8("Ωμέγα Ünïcödé 名前"),
                        QString::fromUtf8("ka\u200Bte"),
                        QString::fromUtf8("k\u0430te"), // a Cyrillic a
                        QString::fromUtf8("Entrance\u2800"),
                        kDemoDeviceNames[0],
                        kDemoDeviceNames[1],
                        sim.Address(1),
                        QString::number(sim.DataPort()),
                        "-1",
                        "99999999999"};
  if (ordinary)
    values.removeAll(kDemoDeviceNames[1]);
  else
    values << sim.Address(int(std::size(kDemoDeviceNames))); // the spare, which an add adds
  return values;
}

// A widget's own class, also where it has no meta-object of its own.
QString ClassOf(const QObject* o) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(*o).name(), nullptr, nullptr, &status), &std::free);
  return status == 0 ? QString::fromLatin1(name.get()) : o->metaObject()->className();
}

// The largest child widget of a dialog (of those shown, if asked): the page that fills it.
const QWidget* LargestChild(const QWidget* parent, bool visibleOnly) {
  const QWidget* largest = nullptr;
  for (const QObject* child : parent->children())
    if (const auto* w = qobject_cast<const QWidget*>(child);
        w && (!visibleOnly || w->isVisible()) &&
        (!largest || w->width() * w->height() > largest->width() * largest->height()))
      largest = w;
  return largest;
}

// A dialog as the walk counts it: by its class; a plain frame by its name, else by the page it
// hosts (the device manager, the users, the groups and the logs share the frame).
QString DialogKind(const QWidget* dialog) {
  const QString kind = ClassOf(dialog);
  if (kind != "CFramedDialog" && kind != "QDialog")
    return kind;
  if (!dialog->objectName().isEmpty())
    return kind + '/' + dialog->objectName();
  const QWidget* page = LargestChild(dialog, false);
  const QString pageKind = page ? ClassOf(page) : QString();
  return kind + '/' + (pageKind.startsWith('Q') ? dialog->windowTitle() : pageKind);
}

// Every dialog the program opens as a window (or, the map's video windows, inside the map), as
// DialogKind names it, and who can open it with the walk's devices: the reach a walk prints is over
// those of its role. Left out, as no road of the program leads there with the walk's devices:
// - the registration and the login: start-up only, before the walk (the login's unlock mode waits
//   for a lock flag that nothing sets);
// - what only the settings-manager and tool-menu panels open, which the program makes but never
//   shows: the device manager, users, groups, logs, record and alarm plans as framed pages, the
//   stream servers and their add and device form, the batch settings and the timed tasks;
// - what only hidden buttons open: the recording manager (its tab), the record plan and the
//   arming list's device form (the schedule page's buttons), the advanced parameters (the settings
//   page's button);
// - the configuration hosts of device kinds the walk has none of (a DVR, TopSee, XM, the
//   configuration module, DMS and Zhinuo devices) and the upgrade progress, in the module's host;
// - the classes the program never makes, and two it makes only for a command no menu or control
//   issues (the preset rename, the video colour settings).
// The plain Qt message box is the retention refusal of the settings page, whose field only an
// administrator edits.
enum class Opener { Both, Administrator };
struct DIALOG {
  const char* kind;
  Opener opener;
};
constexpr DIALOG kDialogs[] = {
    {"CAboutDlg", Opener::Both},
    {"CAreaAddDlg", Opener::Administrator},
    {"CComMng", Opener::Both},
    {"CCruiseAdd", Opener::Both},
    {"CDeviceSetupDlg", Opener::Administrator},
    {"CDlgCruiseSet", Opener::Both},
    {"CDlgInfo", Opener::Both},
    {"CDlgMapMng", Opener::Both},
    // CDlgPresetAdd (preset rename): no menu or control issues its command.
    {"CFramedDialog/1715", Opener::Administrator}, // the setup wizard
    {"CFramedDialog/BusyNote", Opener::Administrator},
    // CFramedDialog/CVideoSetDlg (video colour): no menu item or control issues its command.
    {"CFullScreenDlg", Opener::Both},
    {"CMapConfigDlg", Opener::Both},
    {"CMapPinCfg", Opener::Both},
    {"CMapVideoDlg", Opener::Both},
    {"CModifyNetwrok", Opener::Administrator},
    {"CSetupWizardManualAddServer", Opener::Administrator},
    {"MyMessageBox", Opener::Both},
    {"QColorDialog", Opener::Both},
    {"QFileDialog", Opener::Both},
    {"QMessageBox", Opener::Administrator}, // the retention refusal: an administrator's field
    {"QPrintDialog", Opener::Both},
    {"TAddGroupDlg", Opener::Both},
    {"TDlgAdduser", Opener::Administrator},
    {"TDlgAssocDevice", Opener::Administrator},
    {"TExitSoftDlg", Opener::Both},
};

// The dialogs a role can open, and which of them a walk met.
QStringList ReachableDialogs(bool ordinary) {
  QStringList kinds;
  for (const DIALOG& d : kDialogs)
    if (!ordinary || d.opener == Opener::Both)
      kinds << d.kind;
  return kinds;
}

// Sends the device faults from a thread of its own, in their order: each "devsim --send" starts a
// process, which must not hold the user interface. Whatever is queued is sent before it goes.
class FaultSender {
public:
  explicit FaultSender(int controlPort)
      : port_(controlPort), thread_(QThread::create([this] { Run(); })) {
    thread_->start();
  }
  ~FaultSender() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_->wait();
  }
  void Send(const QString& command) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(command);
    }
    wake_.notify_all();
  }

private:
  void Run() {
    for (;;) {
      QString command;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty())
          return;
        command = queue_.takeFirst();
      }
      SendToSimulator(port_, command);
    }
  }

  int port_;
  std::mutex mutex_;
  std::condition_variable wake_;
  QStringList queue_;
  bool stop_ = false;
  std::unique_ptr<QThread> thread_;
};

// One walk: its choices, its steps and what it found.
class Walk {
public:
  Walk(quint32 seed, const QString& home, const QString& recordings, DemoSimulator& sim,
       int controlPort, std::optional<ScopeSnapshot> scope, const QString& password)
      : random_(seed), seed_(seed), home_(home), record_(recordings), sim_(sim),
        sender_(controlPort), scope_(std::move(scope)), password_(password),
        values_(FieldValues(sim, scope_.has_value())) {
    QDir().mkpath(Own(""));
    // A folder typed as a path stays in the walk's own: relative ones from a folder deep in it, an
    // absolute one inside it. The root would be the whole machine to the ledger's look.
    QDir().mkpath(Own("cwd/a/b"));
    QDir::setCurrent(Own("cwd/a/b"));
    values_ << Own("typed/");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(Own("floor.png"));
  }

  QStringList steps;
  QStringList faults;               // invariants broken, with their step
  QSet<QString> dialogs;            // the classes of the dialogs it met
  QMap<QString, QStringList> known; // problems of faults marked known, by fault
  const bool* ended = nullptr;      // the program closed itself
  qint64 keptFree = 0;              // the space the program keeps free on the recording disk

  // Runs steps until the time is up, a fault is found or the program ended.
  void Run(int seconds) {
    QElapsedTimer clock;
    clock.start();
    beat_ = Now();
    const pid_t uiThread = gettid();
    std::atomic<bool> watching{true};
    std::thread watchdog([&] {
      ThreadTimes answering = TimesOf(uiThread);
      while (watching) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const qint64 silent = checking_ ? 0 : Now() - beat_.load();
        if (silent <= Scaled(2000)) {
          stalled_ = false;
          answering = TimesOf(uiThread);
        } else if (!stalled_ && Stalled(answering, TimesOf(uiThread))) {
          stalled_ = true;
          // The report is made of both at once: the stack is taken before the step is named.
          const qsizetype at = stepCount_.load();
          QString stack = ThreadStackNow(uiThread);
          if (stack.isEmpty()) // a wait no signal breaks: the debugger finds it still there
            stack = UiThreadStack();
          // A display server starved on a loaded machine answers late; that wait is not the
          // program's, which only must not wait on its devices, files or workers.
          if (WaitsForDisplay(stack)) {
            std::cout << "step " << at << ": the display server kept the user interface waiting"
                      << std::endl;
            continue;
          }
          std::lock_guard lock(lastStepMutex_);
          stallStack_ = stack;
          stallAt_ = at;
        }
        if (silent > Scaled(60000))
          Hung();
      }
    });
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout, [&] { beat_ = Now(); });
    heart.start(100);
    // Each step schedules the next before it runs: a timer does not fire again while its own
    // handler runs, and a step may wait in a dialog that only the next steps answer.
    QObject steps;
    std::function<void()> tick = [&] {
      if (done_)
        return;
      QTimer::singleShot(50, &steps, tick);
      Tick(clock.elapsed() > seconds * 1000LL);
    };
    QTimer::singleShot(50, &steps, tick);
    WaitUntil([&] { return done_; }, (seconds + 600) * 1000);
    heart.stop();
    watching = false;
    watchdog.join();
    ReleaseFaults();
  }

  void Print(const QString& line) { std::cout << line.toStdString() << std::endl; }

  // What its file dialogs exported and imported: the files its folder holds (its own picture
  // aside) and the files it opened, by kind.
  QString Files() const {
    QMap<QString, int> made;
    for (const QFileInfo& file : QDir(Own("")).entryInfoList(QDir::Files))
      if (file.fileName() != "floor.png" && file.size() > 0)
        ++made[file.suffix()];
    const auto list = [](const QMap<QString, int>& kinds) {
      QStringList parts;
      for (auto it = kinds.begin(); it != kinds.end(); ++it)
        parts << QString("%1 .%2").arg(it.value()).arg(it.key());
      return parts.isEmpty() ? QString("none") : parts.join(", ");
    };
    return QString("files written: %1; files opened: %2").arg(list(made), list(opened_));
  }

  // The user interface has not answered for a minute: the walk cannot go on. The user-interface
  // thread's stack tells where it waits; the seed and the steps say how it came there.
  [[noreturn]] void Hung() {
    std::cout << "the user interface did not answer for a minute after step " << stepCount_.load()
              << " (seed " << seed_ << "); its stack:" << std::endl
              << UiThreadStack().toStdString() << std::endl;
    std::lock_guard lock(lastStepMutex_);
    std::cout << "the walk's last step: " << lastStep_.toStdString() << std::endl;
    std::_Exit(3);
  }

private:
  // Where the user-interface thread is now, its own frames only.
  static QString UiThreadStack() {
    QProcess gdb;
    gdb.start("gdb", {"-p", QString::number(QCoreApplication::applicationPid()), "-batch", "-ex",
                      "thread apply 1 bt 40"});
    gdb.waitForFinished(60000);
    QStringList frames;
    for (const QString& line : QString::fromLocal8Bit(gdb.readAllStandardOutput()).split('\n'))
      if (line.startsWith('#'))
        frames << line.left(200);
    return frames.join('\n');
  }

  // A thread's time on a CPU and in the queue for one, from the scheduler; all zero where the
  // kernel keeps no such figures.
  struct ThreadTimes {
    qint64 at = 0, ran = 0, queued = 0; // milliseconds
  };
  static ThreadTimes TimesOf(pid_t thread) {
    ThreadTimes times;
    times.at = Now();
    QFile file(QString("/proc/self/task/%1/schedstat").arg(thread));
    if (file.open(QIODevice::ReadOnly)) {
      const QList<QByteArray> fields = file.readAll().simplified().split(' ');
      if (fields.size() >= 2) {
        times.ran = fields[0].toLongLong() / 1000000;
        times.queued = fields[1].toLongLong() / 1000000;
      }
    }
    return times;
  }
  // Silent past the bound since it last answered: it waited, or computed, that long. Time spent
  // queued for a CPU that a loaded machine did not give it is neither.
  static bool Stalled(const ThreadTimes& answering, const ThreadTimes& now) {
    const qint64 ran = now.ran - answering.ran;
    const qint64 waited = now.at - answering.at - ran - (now.queued - answering.queued);
    return waited > Scaled(2000) || ran > Scaled(2000);
  }

  // The user-interface thread waits for the X server's reply, with no frame of the program's own
  // between the event loop and that wait.
  static bool WaitsForDisplay(const QString& stack) {
    const QStringList frames = stack.split('\n');
    const auto reply = std::find_if(frames.begin(), frames.end(), [](const QString& frame) {
      return frame.contains("xcb_wait_for_reply");
    });
    const auto loop = std::find_if(reply, frames.end(), [](const QString& frame) {
      return frame.contains("processEvents") || frame.contains("QEventLoop::exec");
    });
    return loop != frames.end() && std::none_of(reply, loop, [](const QString& frame) {
             return frame.contains("/src/") || frame.contains(" at src/");
           });
  }

  static qint64 Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void Tick(bool timeUp) {
    if (done_ || busy_ > 8)
      return;
    ++busy_;
    if (timeUp || !faults.isEmpty() || *ended) {
      if (!CloseTop())
        done_ = true;
      --busy_;
      return;
    }
    {
      std::lock_guard lock(lastStepMutex_);
      if (stallAt_ >= 0) {
        faults << QString("step %1: the user interface did not answer within 2 s; it waited in\n%2")
                      .arg(stallAt_)
                      .arg(stallStack_);
        stallAt_ = -1;
      }
    }
    MaybeInjectFault();
    Step();
    // The walk's own reading of the home is no time of the program's.
    checking_ = true;
    Check();
    beat_ = Now();
    checking_ = false;
    --busy_;
  }

  QString Describe(const QWidget* w) const {
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
      text = button->text();
    return QString("%1 \"%2\"%3")
        .arg(w->metaObject()->className(), text.left(30),
             w->objectName().isEmpty() ? QString() : " " + w->objectName());
  }

  // The widgets under the top of the screen: a menu, a modal dialog, else every visible window.
  QList<QWidget*> Roots() const {
    if (QWidget* popup = QApplication::activePopupWidget())
      return {popup};
    if (QWidget* modal = TopDialog())
      return {modal};
    QList<QWidget*> roots;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !w->testAttribute(Qt::WA_TransparentForMouseEvents))
        roots << w;
    return roots;
  }

  struct ACTION {
    QString what;
    std::function<void()> run;
    QString key = {};   // the widget's path and the action: what the walk's choice is made by
    bool leads = false; // a press that opens something: a button, a menu item, a tab, a menu
  };

  // A widget's place among the live widgets, by names and classes, not by the order in which they
  // were made: a seed chooses alike in every run.
  static QString Path(const QObject* w) {
    QStringList parts;
    for (const QObject* o = w; o; o = o->parent()) {
      QString part = o->objectName();
      if (part.isEmpty()) {
        int index = 0;
        if (o->parent())
          for (const QObject* sibling : o->parent()->children()) {
            if (sibling == o)
              break;
            index += sibling->metaObject() == o->metaObject() ? 1 : 0;
          }
        part = QString("%1#%2").arg(o->metaObject()->className()).arg(index);
      }
      parts.prepend(part);
    }
    return parts.join('/');
  }
  // One of the choices, by their keys: mostly among those used least so far, so that the walk goes
  // where it has not been; then the one whose key's hash follows a drawn number most closely. A
  // choice that comes or goes with the moment (a toolbar shown while a video plays, a tree item of
  // a device online) moves only the draws that fall next to it, so that a seed keeps its walk where
  // the screen is alike.
  template <class T, class KEY> T Choose(const QList<T>& choices, const KEY& key) {
    const auto hash = [](const QString& text) {
      quint64 h = 14695981039346656037ull; // FNV-1a
      for (const QChar c : text)
        h = (h ^ c.unicode()) * 1099511628211ull;
      return h;
    };
    QList<T> least;
    if (random_.bounded(5) != 0) {
      int fewest = std::numeric_limits<int>::max();
      for (const T& choice : choices)
        fewest = std::min(fewest, used_.value(key(choice)));
      for (const T& choice : choices)
        if (used_.value(key(choice)) == fewest)
          least << choice;
    }
    const QList<T>& from = least.isEmpty() ? choices : least;
    const quint64 drawn = random_.generate64();
    const T chosen = *std::min_element(from.begin(), from.end(), [&](const T& a, const T& b) {
      return hash(key(a)) - drawn < hash(key(b)) - drawn;
    });
    ++used_[key(chosen)];
    return chosen;
  }

  // A widget that only shows: a text or a line, no handling of its own.
  static bool IsPlain(const QWidget* w) {
    static const QStringList plain = {"QLabel", "QFrame", "QWidget", "CColorStatic",
                                      "TAutoLineStatic"};
    return plain.contains(ClassOf(w));
  }

  // Whether an action is a press that opens something (a dialog, a menu, a page).
  static bool Leads(const QString& what) {
    static const QRegularExpression leads(
        R"(^(button|menu item|menu bar|tab|right-click|double-click|drag)\b)");
    return leads.match(what).hasMatch();
  }

  // Where a painted surface draws: inside its mask when it has one (a map pin is hit where it is
  // drawn, not in its transparent rest), else its centre.
  static QPoint DrawnPoint(const QWidget* w) {
    const QRegion drawn = w->mask();
    return drawn.isEmpty() ? w->rect().center() : drawn.begin()->center();
  }

  // Half the time, of the choices never taken those that came last (a page or a dialog just
  // opened): the walk looks round where it arrived before it goes on, else a deep page's controls
  // wait among every other untaken choice of the screen.
  QList<ACTION> Newest(const QList<ACTION>& choices) {
    for (const ACTION& a : choices)
      if (!firstSeen_.contains(a.key))
        firstSeen_.insert(a.key, steps.size());
    if (random_.bounded(2) != 0)
      return choices;
    qsizetype newest = -1;
    for (const ACTION& a : choices)
      if (!used_.contains(a.key))
        newest = std::max(newest, firstSeen_.value(a.key));
    QList<ACTION> fresh;
    for (const ACTION& a : choices)
      if (!used_.contains(a.key) && firstSeen_.value(a.key) == newest)
        fresh << a;
    return fresh.isEmpty() ? choices : fresh;
  }

  // Whether an action is a control's own press: a button, a menu or menu-bar item, a tab.
  static bool IsPress(const QString& what) {
    static const QRegularExpression press(R"(^(button|menu item|menu bar|tab)\b)");
    return press.match(what).hasMatch();
  }

  // Whether a choice is a dialog's close, OK or cancel button (OK: the template id IDOK).
  static bool Leaves(const QString& key) {
    static const QStringList names = {"FrameClose", "1", "OkButton", "2", "CancelButton"};
    return key.section('|', 1).startsWith("button ") &&
           names.contains(key.section('|', 0, 0).section('/', -1));
  }

  // The settings page's language list: a change restarts the program, a new process the walk, which
  // runs the program in its own, cannot follow (the whole-program settings test restarts it).
  static bool LeftAlone(const QWidget* w) {
    return w->objectName() == "1093" && Path(w).contains("CDlgPath");
  }

  // A widget of a class of Qt's own (a frame, a scroll area), not of the program.
  static bool IsQt(const QWidget* w) { return ClassOf(w).startsWith('Q'); }

  // Whether a dialog shows a button or field the walk never took that is disabled now (a pin's
  // properties outside the map's edit mode): the road to it stays unfinished, to be taken again
  // when the state around may have changed.
  bool WaitsDisabled(const QDialog* dialog) const {
    const QList<QWidget*> widgets = dialog->findChildren<QWidget*>();
    return std::any_of(widgets.begin(), widgets.end(), [this](const QWidget* w) {
      if (!w->isVisible() || w->isEnabled())
        return false;
      const bool button = qobject_cast<const QAbstractButton*>(w);
      const bool field = qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w);
      return (button || field) &&
             !used_.contains(Path(w) + '|' + (button ? "button " : "fill ") + Describe(w));
    });
  }

  // Whether the screen offers a choice the walk never took. A file or print dialog's answer is no
  // choice: it is answered at once, every time, and would leave the roads to it unfinished forever.
  bool Unexplored(const QList<ACTION>& actions) const {
    return std::any_of(actions.begin(), actions.end(), [this](const ACTION& a) {
      return !a.key.isEmpty() && !used_.contains(a.key);
    });
  }

  // The odds against answering a dialog at a step: it stays while it offers choices never taken,
  // or a road back to a page left with some, longest while one of them is a control's own press
  // (a page's next, an add), behind which further dialogs wait.
  quint32 Odds(const QList<ACTION>& actions) const {
    if (std::any_of(actions.begin(), actions.end(),
                    [this](const ACTION& a) { return !used_.contains(a.key) && IsPress(a.what); }))
      return 48;
    const bool roadBack = std::any_of(actions.begin(), actions.end(), [this](const ACTION& a) {
      return unfinished_.contains(a.key);
    });
    return Unexplored(actions) || roadBack ? 16 : 2;
  }

  // What is on top: a menu, a modal dialog and its page, else the windows.
  static QString Screen() {
    if (QWidget* popup = QApplication::activePopupWidget())
      return "menu " + Path(popup);
    if (QDialog* dialog = TopDialog())
      return "dialog " + DialogKind(dialog) + ' ' + ShownPage(dialog);
    return {};
  }

  // The page a dialog shows: its largest visible child. The wizard's pages share one dialog; each
  // is a screen of its own, so that the press that shows a page is a road to what it offers.
  static QString ShownPage(const QWidget* dialog) {
    const QWidget* page = LargestChild(dialog, true);
    return page ? ClassOf(page) + '/' + page->objectName() : QString();
  }

  // The choice that opened a menu or a dialog is a road to it: while the screen still offers
  // choices never taken, that road and the roads to the screen it was taken from are unfinished.
  void NoteRoad(const QString& screen, bool unexplored) {
    const auto& [from, key] = road_;
    if (!screen.isEmpty() && screen != from && !key.isEmpty() &&
        openedBy_.value(from).first != screen)
      openedBy_[screen] = {from, key};
    QString at = screen;
    for (int depth = 0; depth < 6 && openedBy_.contains(at); ++depth) {
      const auto& [parent, road] = openedBy_[at];
      if (depth == 0 && !unexplored)
        unfinished_.remove(road);
      else if (unexplored)
        unfinished_.insert(road);
      at = parent;
    }
  }

  // The walk's own folder, where its file dialogs choose and save.
  QString Own(const QString& name) const { return home_ + "walk/" + name; }

  // A value from the table; for a field that holds a number, half the time a number near it, as a
  // user edits a count or a port: else every numeric field refuses and a form's later checks are
  // never met.
  QString Value(const QString& current = {}) {
    bool number = false;
    const qint64 held = current.trimmed().toLongLong(&number);
    if (number && random_.bounded(2) == 0) {
      const qint64 near[] = {held, held + 1, std::max<qint64>(1, held / 2), held * 2};
      return QString::number(near[random_.bounded(int(std::size(near)))]);
    }
    return values_[int(random_.bounded(quint32(values_.size())))];
  }

  void Fill(QWidget* field) {
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
      edit->setFocus();
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      // The test library types ASCII only; other letters go in as a paste does.
      const QString value = Value(edit->text());
      if (std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 128; }))
        QTest::keyClicks(edit, value);
      else
        edit->insert(value);
    } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
      text->setPlainText(Value());
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
      plain->setPlainText(Value());
    } else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->count() > 0) {
      // As the user's choice in the list: the program listens to activated.
      const int index = int(random_.bounded(quint32(combo->count())));
      combo->setCurrentIndex(index);
      emit combo->activated(index);
      emit combo->textActivated(combo->itemText(index));
    }
  }

  QList<ACTION> Actions() {
    QList<ACTION> actions;
    dropTargets_.clear();
    const QList<QWidget*> roots = Roots();
    for (QWidget* root : roots) {
      // The walk stays inside its own folders: a file dialog is answered there, a print dialog
      // cancelled.
      if (auto* files = qobject_cast<QFileDialog*>(root))
        return {{"answer the file dialog", [this, files] { AnswerFiles(files); }}};
      if (QString(root->metaObject()->className()).contains("Print"))
        if (auto* dialog = qobject_cast<QDialog*>(root))
          return {{"answer the print dialog", [this, dialog] { AnswerPrint(dialog); }}};
      QList<QWidget*> widgets = root->findChildren<QWidget*>();
      widgets.prepend(root);
      for (QWidget* w : widgets) {
        if (!w->isVisible() || !w->isEnabled() || w->width() <= 0 || w->height() <= 0)
          continue;
        const QPointer<QWidget> at(w);
        const qsizetype first = actions.size();
        const auto keyed = qScopeGuard([&] {
          const QString path = Path(w);
          for (qsizetype i = first; i < actions.size(); ++i) {
            actions[i].key = path + '|' + actions[i].what;
            actions[i].leads = Leads(actions[i].what);
          }
        });
        if (auto* menu = qobject_cast<QMenu*>(w)) {
          actions << MenuItems(menu, "menu item");
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
          actions << MenuItems(bar, "menu bar");
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
          for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabEnabled(i))
              actions << ACTION{"tab \"" + tabs->tabText(i) + "\"", [at, i] {
                                  if (auto* t = qobject_cast<QTabBar*>(at.data()))
                                    QTest::mouseClick(t, Qt::LeftButton, {},
                                                      t->tabRect(i).center());
                                }};
        } else if (qobject_cast<QAbstractButton*>(w)) {
          actions << ACTION{"button " + Describe(w), [at] {
                              if (at)
                                QTest::mouseClick(at, Qt::LeftButton, {}, at->rect().center());
                            }};
        } else if (qobject_cast<QAbstractItemView*>(w)) {
          for (const char* how :
               {"click", "double-click", "right-click", "ctrl-click", "shift-click", "check"})
            if (QString(how) != "check" || HasCheckBoxes(static_cast<QAbstractItemView*>(w)))
              actions << ACTION{QString("%1 an item of %2").arg(how, Describe(w)),
                                [this, at, how] { ItemAction(at, how); }};
          if (!qobject_cast<QHeaderView*>(w))
            actions << ACTION{"drag an item of " + Describe(w), [this, at] { DragItem(at); }};
          dropTargets_ << at;
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
                   qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w)) {
          if ((!qobject_cast<QLineEdit*>(w) || !qobject_cast<QLineEdit*>(w)->isReadOnly()) &&
              !LeftAlone(w))
            actions << ACTION{"fill " + Describe(w), [this, at] {
                                if (at)
                                  Fill(at);
                              }};
        } else if (qobject_cast<QAbstractSlider*>(w)) {
          actions << ACTION{"move " + Describe(w), [this, at] {
                              if (at)
                                QTest::keyClick(at, random_.bounded(2) ? Qt::Key_PageUp
                                                                       : Qt::Key_PageDown);
                            }};
        } else if (!IsPlain(w) && (w->findChildren<QWidget*>().isEmpty() || !IsQt(w))) {
          // A painted surface (a video window, the map, a picture): its own mouse handling.
          actions << ACTION{"click " + Describe(w), [at] {
                              if (at)
                                QTest::mouseClick(at, Qt::LeftButton, {}, DrawnPoint(at));
                            }};
          actions << ACTION{"right-click " + Describe(w), [at] {
                              if (at)
                                QTest::mouseClick(at, Qt::RightButton, {}, DrawnPoint(at));
                            }};
          actions << ACTION{"double-click " + Describe(w), [at] {
                              if (at)
                                QTest::mouseDClick(at, Qt::LeftButton, {}, DrawnPoint(at));
                            }};
          dropTargets_ << at;
        }
      }
    }
    actions << ACTION{"key", [this] { PressKey(); }, "~key"};
    // The notification area's icon, as its clicks reach the main window (a bare X server has no
    // notification area to click).
    if (!QApplication::activePopupWidget() && !TopDialog())
      for (const auto& [what, mouse] : {std::pair{"right-click the tray icon", 516},
                                        std::pair{"double-click the tray icon", 515}})
        actions << ACTION{what, [mouse] { PostMessage(GetMainWindow(), WM_TRAY_NOTIFY, 0, mouse); },
                          QString("~tray|") + what, true};
    return actions;
  }

  // A key, with or without modifiers, to the menu that is open, else to whatever has the focus;
  // each key is new again where it meets a widget of a new kind.
  void PressKey() {
    static const struct {
      const char* name;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, {}},
                {"Escape", Qt::Key_Escape, {}},
                {"Tab", Qt::Key_Tab, {}},
                {"Delete", Qt::Key_Delete, {}},
                {"F2", Qt::Key_F2, {}},
                {"F5", Qt::Key_F5, {}},
                {"F11", Qt::Key_F11, {}},
                {"Space", Qt::Key_Space, {}},
                {"Down", Qt::Key_Down, {}},
                {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
                {"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
                {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
                {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
                {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
                {"Alt+Down", Qt::Key_Down, Qt::AltModifier}};
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
      target = QApplication::focusWidget();
    if (!target)
      target = QApplication::activeWindow();
    if (!target)
      return;
    const QString kind = target->metaObject()->className();
    QList<int> all(std::size(keys));
    std::iota(all.begin(), all.end(), 0);
    const auto& key = keys[Choose(all, [&](int k) { return kind + '|' + keys[k].name; })];
    steps.last() += QString(" %1").arg(key.name);
    Print(QString("  %1").arg(key.name));
    QTest::keyClick(target, key.key, key.modifiers);
  }

  // The items of a menu or a menu bar, each clicked where it is drawn.
  template <class MENU> static QList<ACTION> MenuItems(MENU* menu, const QString& kind) {
    QList<ACTION> items;
    const QPointer<MENU> at(menu);
    for (QAction* action : menu->actions())
      if (action->isEnabled() && action->isVisible() && !action->isSeparator())
        items << ACTION{kind + " \"" + action->text() + "\"", [at, action] {
                          if (at)
                            QTest::mouseClick(at, Qt::LeftButton, {},
                                              at->actionGeometry(action).center());
                        }};
    return items;
  }

  // One of the items a view shows, chosen by its texts; printed with the step.
  std::optional<QModelIndex> ChooseItem(QAbstractItemView* view) {
    if (!view || !view->model())
      return {};
    QList<QModelIndex> shown;
    std::function<void(const QModelIndex&, int)> collect = [&](const QModelIndex& parent,
                                                               int depth) {
      for (int r = 0; r < view->model()->rowCount(parent) && shown.size() < 200; ++r) {
        const QModelIndex index = view->model()->index(r, 0, parent);
        if (view->visualRect(index).isValid())
          shown << index;
        if (depth < 4)
          collect(index, depth + 1);
      }
    };
    collect(view->rootIndex(), 0);
    if (shown.isEmpty())
      return {};
    const QString viewPath = Path(view);
    const QModelIndex index = Choose(shown, [&viewPath](const QModelIndex& i) {
      QString key = viewPath + '|';
      for (QModelIndex at = i; at.isValid(); at = at.parent())
        key.insert(viewPath.size() + 1, at.data().toString() + '/');
      return key;
    });
    steps.last() += " (" + index.data().toString().left(40) + ")";
    Print("  (" + index.data().toString().left(40) + ")");
    return index;
  }

  // Whether a view shows check boxes: a row of its first ones a user can tick.
  static bool HasCheckBoxes(const QAbstractItemView* view) {
    if (qobject_cast<const QHeaderView*>(view))
      return false; // a header shows its table's model, not the boxes
    const QAbstractItemModel* model = view->model();
    for (int r = 0; model && r < std::min(model->rowCount(view->rootIndex()), 20); ++r)
      if (model->flags(model->index(r, 0, view->rootIndex())) & Qt::ItemIsUserCheckable)
        return true;
    return false;
  }

  // Where an item's check box is drawn, as the view's style places it.
  static QPoint CheckBoxPoint(const QAbstractItemView* view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    return view->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view)
        .center();
  }

  void ItemAction(const QPointer<QWidget>& at, const QString& how) {
    auto* view = qobject_cast<QAbstractItemView*>(at.data());
    const std::optional<QModelIndex> index = ChooseItem(view);
    if (!index)
      return;
    const QPoint point =
        how == "check" ? CheckBoxPoint(view, *index) : view->visualRect(*index).center();
    if (how == "click" || how == "check")
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    else if (how == "ctrl-click")
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
    else if (how == "shift-click")
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, point);
    else if (how == "double-click")
      QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
    else
      QTest::mouseClick(view->viewport(), Qt::RightButton, {}, point);
  }

  // An item dragged with the left button held to a painted surface or a view of the same screen
  // (a camera to a video window or onto the map, a channel into a group), at its drawn point or a
  // corner of it. The events go to the pressed view as the window system's grab sends them.
  void DragItem(const QPointer<QWidget>& at) {
    auto* view = qobject_cast<QAbstractItemView*>(at.data());
    QList<std::pair<QPointer<QWidget>, int>> drops;
    for (const QPointer<QWidget>& target : std::as_const(dropTargets_))
      for (int where = 0; where < 3; ++where)
        drops.append({target, where});
    const std::optional<QModelIndex> index = ChooseItem(view);
    if (!index || drops.isEmpty())
      return;
    const QString from = Path(view);
    const auto [target, where] = Choose(drops, [&](const std::pair<QPointer<QWidget>, int>& d) {
      return QString("%1>%2@%3").arg(from, d.first ? Path(d.first) : QString()).arg(d.second);
    });
    if (!target)
      return;
    static const QPointF corners[] = {{0.5, 0.5}, {0.25, 0.25}, {0.75, 0.75}};
    const QPoint drop = where == 0 ? DrawnPoint(target)
                                   : QPoint(int(target->width() * corners[where].x()),
                                            int(target->height() * corners[where].y()));
    steps.last() += " to " + Describe(target);
    Print("  to " + Describe(target));
    QWidget* source = view->viewport();
    const QPoint start = source->mapToGlobal(view->visualRect(*index).center());
    const QPoint end = target->mapToGlobal(drop);
    const auto send = [source](QEvent::Type type, QPoint global, Qt::MouseButtons held) {
      QMouseEvent event(type, source->mapFromGlobal(QPointF(global)),
                        source->window()->mapFromGlobal(QPointF(global)), QPointF(global),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
      QApplication::sendEvent(source, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
      if (source)
        send(QEvent::MouseMove, start + (end - start) * i / 4, Qt::LeftButton);
    if (source)
      send(QEvent::MouseButtonRelease, end, Qt::NoButton);
  }

  // A dialog is answered at random after its fields are filled; the lock asks for the password.
  // A dialog that still offers choices the walk never took is mostly explored before it is
  // answered.
  bool AnswerDialog(QDialog* dialog, quint32 odds) {
    const QString kind = DialogKind(dialog);
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
      AnswerFiles(files);
      return true;
    }
    if (kind.contains("Print")) {
      AnswerPrint(dialog);
      return true;
    }
    if (IsLock(dialog) && random_.bounded(3) == 0) {
      steps << "unlock the screen with the password";
      Print(QString("step %1: %2").arg(steps.size()).arg(steps.last()));
      Began();
      Unlock(dialog);
      return true;
    }
    if (random_.bounded(odds) != 0)
      return false;
    // Some fields are changed, the rest kept as the walk or the dialog left them: a form whose
    // every field is drawn anew at each answer never passes its checks to the step behind them.
    QStringList filled;
    for (QWidget* field : dialog->findChildren<QWidget*>())
      if (field->isVisible() && field->isEnabled() && !LeftAlone(field) &&
          random_.bounded(2) == 0 &&
          (qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field))) {
        Fill(field);
        filled << Describe(field);
      }
    const QPointer<QDialog> at(dialog);
    // Each answer in turn to each question (a box asked again for the same is answered anew).
    QString question;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) {
        question = label->text().left(60);
        break;
      }
    const QString answer =
        Choose(QStringList{"OK", "Cancel", "close", "Enter", "Escape"}, [&](const QString& a) {
          return QString("~answer|%1|%2|%3").arg(kind, question, a);
        });
    steps << QString("answer %1 with %2 after filling %3").arg(kind, answer).arg(filled.size());
    Print(QString("step %1: %2").arg(steps.size()).arg(steps.last()));
    Began();
    if (answer == "OK" || answer == "Cancel")
      PressAnswer(dialog, answer == "OK");
    else if (answer == "close")
      dialog->close();
    else
      QTest::keyClick(dialog, answer == "Enter" ? Qt::Key_Return : Qt::Key_Escape);
    return true;
  }

  // The dialog's own button for the answer, pressed as the user presses it: a button box's, else
  // the dialog's control of the template id IDOK (1) or IDCANCEL (2); without one, its key.
  static void PressAnswer(QDialog* dialog, bool ok) {
    QAbstractButton* pressed = nullptr;
    if (auto* box = dialog->findChild<QDialogButtonBox*>())
      for (QAbstractButton* b : box->buttons()) {
        const auto role = box->buttonRole(b);
        if (b->isVisible() && b->isEnabled() &&
            (ok ? role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole
                : role == QDialogButtonBox::RejectRole || role == QDialogButtonBox::NoRole)) {
          pressed = b;
          break;
        }
      }
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
      if (!pressed && b->isVisible() && b->isEnabled() &&
          (b->objectName() == (ok ? "1" : "2") ||
           b->objectName() == (ok ? "OkButton" : "CancelButton")))
        pressed = b;
    if (pressed)
      QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->rect().center());
    else
      QTest::keyClick(dialog, ok ? Qt::Key_Return : Qt::Key_Escape);
  }

  // A file dialog gets a real path in the walk's own folder: a folder, a new file of the kind it
  // saves, or a file there of the kind it opens (a picture, an export made before); now and then
  // the user cancels.
  void AnswerFiles(QFileDialog* files) {
    QStringList patterns;
    static const QRegularExpression pattern(R"(\*\.[^\s;()]+)");
    for (const QString& filter : files->nameFilters())
      for (auto it = pattern.globalMatch(filter); it.hasNext();)
        patterns << it.next().captured(0);
    QString path;
    if (files->fileMode() == QFileDialog::Directory) {
      path = Own(QString("folder-%1").arg(random_.bounded(3)));
      QDir().mkpath(path);
    } else if (files->acceptMode() == QFileDialog::AcceptSave) {
      const QString suffix = patterns.value(0, "*.out").mid(2);
      path = Own(QString("saved-%1.%2").arg(steps.size()).arg(suffix));
    } else {
      const QStringList there = QDir(Own("")).entryList(
          patterns.isEmpty() ? QStringList{"*"} : patterns, QDir::Files, QDir::Name);
      if (!there.isEmpty())
        path = Own(there[int(random_.bounded(quint32(there.size())))]);
    }
    const bool cancel = path.isEmpty() || random_.bounded(6) == 0;
    if (!cancel && files->acceptMode() == QFileDialog::AcceptOpen &&
        files->fileMode() != QFileDialog::Directory)
      ++opened_[QFileInfo(path).suffix()];
    steps << QString("answer the %1 with %2")
                 .arg(files->metaObject()->className(),
                      cancel ? QString("cancel") : QString(path).remove(home_));
    Print(QString("step %1: %2").arg(steps.size()).arg(steps.last()));
    Began();
    // The whole path put into the name box at once, as a user pastes it (no completer pop-up to
    // take keys): the box's name is what the dialog takes, whatever it proposed.
    if (auto* name = files->findChild<QLineEdit*>("fileNameEdit"); name && !cancel) {
      name->setFocus();
      name->setText(path);
    } else if (!cancel) {
      files->selectFile(path);
    }
    PressAnswer(files, !cancel);
  }

  // A print dialog prints to a PDF file in the walk's own folder (its printer list's file entry
  // and name box), now and then it is cancelled.
  void AnswerPrint(QDialog* dialog) {
    auto* printers = dialog->findChild<QComboBox*>("printers");
    auto* name = dialog->findChild<QLineEdit*>("filename");
    const int pdf = printers ? printers->findText("PDF", Qt::MatchContains) : -1;
    const bool cancel = pdf < 0 || !name || random_.bounded(4) == 0;
    const QString path = Own(QString("printed-%1.pdf").arg(steps.size()));
    steps << (cancel ? QString("cancel the print dialog")
                     : QString("print to %1").arg(QString(path).remove(home_)));
    Print(QString("step %1: %2").arg(steps.size()).arg(steps.last()));
    Began();
    if (!cancel) {
      printers->setCurrentIndex(pdf);
      emit printers->activated(pdf);
      name->setFocus();
      name->selectAll();
      QTest::keyClick(name, Qt::Key_Delete);
      QTest::keyClicks(name, path);
    }
    PressAnswer(dialog, !cancel);
  }

  void Began() {
    std::lock_guard lock(lastStepMutex_);
    lastStep_ = steps.last();
    stepCount_ = steps.size();
  }

  // A dialog class met for the first time is printed with the step that led to it: the road a
  // walk that misses it would have to take.
  void NoteDialog(const QString& kind) {
    if (dialogs.contains(kind))
      return;
    dialogs << kind;
    Print(QString("step %1: first %2").arg(steps.size()).arg(kind));
  }

  void Step() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible())
        continue;
      QList<QDialog*> shown = top->findChildren<QDialog*>();
      shown << qobject_cast<QDialog*>(top);
      for (QDialog* d : shown)
        if (d && d->isVisible() && (d->isWindow() || qobject_cast<CMapVideoDlg*>(d)))
          NoteDialog(DialogKind(d));
    }
    QList<ACTION> actions = Actions();
    const QString screen = Screen();
    QDialog* dialog = QApplication::activePopupWidget() ? nullptr : TopDialog();
    // A dialog is left by its answer's odds alone: its close, OK and cancel buttons would end a
    // visit before the choices it still offers are taken.
    if (dialog && std::any_of(actions.begin(), actions.end(), [this](const ACTION& a) {
          return !used_.contains(a.key) && !Leaves(a.key);
        }))
      actions.removeIf([](const ACTION& a) { return Leaves(a.key); });
    NoteRoad(screen, Unexplored(actions) || (dialog && WaitsDisabled(dialog)));
    road_ = {};
    if (dialog && AnswerDialog(dialog, Odds(actions)))
      return;
    if (actions.isEmpty())
      return;
    road_ = {screen, {}};
    // Mostly a press that opens something: what the walk can reach lies behind those. Half the
    // draws take a control's own press (a button, a menu item, a tab): a surface's clicks are
    // three choices to a button's one, and would starve the buttons of a page met late.
    const quint32 draw = random_.bounded(4);
    QList<ACTION> leads;
    if (draw != 0)
      std::copy_if(actions.begin(), actions.end(), std::back_inserter(leads),
                   [draw](const ACTION& a) { return a.leads && (draw == 1 || IsPress(a.what)); });
    if (leads.isEmpty() && draw != 0)
      std::copy_if(actions.begin(), actions.end(), std::back_inserter(leads),
                   [](const ACTION& a) { return a.leads; });
    // A third of the draws take a road back to a screen left with choices never taken.
    QList<ACTION> roads;
    if (random_.bounded(3) == 0)
      std::copy_if(actions.begin(), actions.end(), std::back_inserter(roads),
                   [this](const ACTION& a) { return unfinished_.contains(a.key); });
    const ACTION action = roads.isEmpty() ? Choose(Newest(leads.isEmpty() ? actions : leads),
                                                   [](const ACTION& a) { return a.key; })
                                          : Choose(roads, [](const ACTION& a) { return a.key; });
    road_.second = action.key;
    steps << action.what;
    Print(QString("step %1: %2").arg(steps.size()).arg(action.what));
    Began();
    action.run();
  }

  // The dialog on top that waits for an answer: the active modal one, else any modal one shown
  // (a box may be up before the window system made it the active one).
  static QDialog* TopDialog() {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
      return dialog;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(w);
          dialog && dialog->isVisible() && dialog->windowModality() != Qt::NonModal)
        return dialog;
    return nullptr;
  }

  // Closes a menu or a dialog on top; false when none is left.
  bool CloseTop() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      Print(QString("closing %1").arg(popup->metaObject()->className()));
      popup->close();
      if (QApplication::activePopupWidget() == popup)
        popup->hide(); // a popup that refuses its close stands in the way of the dialog below
      if (QApplication::activePopupWidget() != popup)
        return true;
    }
    if (QDialog* dialog = TopDialog()) {
      Print(QString("closing %1").arg(dialog->metaObject()->className()));
      if (IsLock(dialog))
        Unlock(dialog);
      else if (!RefusesForGood(dialog))
        dialog->reject();
      return true;
    }
    return false;
  }

  // A dialog that has refused its close for half a minute is a dead end for its user: a fault,
  // with what it shows; it is then made to go, so that the walk can end.
  bool RefusesForGood(QDialog* dialog) {
    if (refusing_ != dialog) {
      refusing_ = dialog;
      refusingSince_ = Now();
      return false;
    }
    if (Now() - refusingSince_ < Scaled(30000))
      return false;
    QStringList shown;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty())
        shown << label->text();
    faults << QString("step %1: %2 refuses its close for 30 s; it shows: %3")
                  .arg(steps.size())
                  .arg(DialogKind(dialog), shown.join(" | "));
    dialog->done(QDialog::Rejected);
    return true;
  }

  // The lock screen closes with the user's password only (or an administrator's).
  static bool IsLock(const QDialog* dialog) {
    const auto* lock = qobject_cast<const TExitSoftDlg*>(dialog);
    return lock && lock->m_nMode == TExitSoftDlg::kModeLock;
  }
  void Unlock(QDialog* dialog) {
    const auto type = [dialog](const char* field, const QString& text) {
      if (auto* edit = dialog->findChild<QLineEdit*>(field)) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
      }
    };
    type("1151", TheApp().m_strUserName); // the template's name and password boxes
    type("1152", password_);
    PressAnswer(dialog, true);
  }

  // One of the simulator's devices an operator on this screen is about to reach: one whose
  // address a field of the dialog on top holds (an add, a device's form), or a spare that a
  // search's findings show.
  std::optional<int> NamedDevice() {
    QStringList typed, listed;
    if (QDialog* dialog = TopDialog())
      for (const QLineEdit* edit : dialog->findChildren<QLineEdit*>())
        if (edit->isVisible())
          typed << edit->text().trimmed();
    for (QWidget* root : Roots()) {
      for (const QAbstractItemView* view : root->findChildren<QAbstractItemView*>())
        if (view->isVisible() && view->model())
          for (int r = 0; r < std::min(view->model()->rowCount(), 50); ++r)
            for (int c = 0; c < view->model()->columnCount(); ++c)
              listed << view->model()->index(r, c).data().toString();
    }
    QList<int> named;
    for (int i = 0; i < sim_.Devices(); ++i)
      if (typed.contains(sim_.Address(i)) ||
          (i >= int(std::size(kDemoDeviceNames)) && listed.contains(sim_.Address(i))))
        named << i;
    if (named.isEmpty())
      return {};
    return named[int(random_.bounded(quint32(named.size())))];
  }

  // A fault now and then; while the screen names a device, often, and mostly on that device: its
  // login or info held or its logins refused, so an add or a form meets a device that is slow to
  // answer or turns it away.
  void MaybeInjectFault() {
    const std::optional<int> named = NamedDevice();
    // A named device not yet slowed is slowed before the add that reaches it is pressed.
    const bool fresh = named && !held_.contains(sim_.Address(*named));
    if (random_.bounded(fresh ? 2 : named ? 6 : 40) != 0)
      return;
    if (!named || random_.bounded(4) == 0)
      return InjectFault();
    static const char* const faults[] = {"hold %1 login", "hold %1 info", "login %1 refuse"};
    Hold(QString(faults[random_.bounded(int(std::size(faults)))]).arg(sim_.Address(*named)));
  }

  // A fault that lasts until the walk restores the device.
  void Hold(const QString& fault) {
    held_ << fault.section(' ', 1, 1);
    sender_.Send(fault);
    steps << "fault: " + fault;
    Print(QString("step %1: %2").arg(steps.size()).arg(steps.last()));
  }

  void Restore(const QString& device) {
    sender_.Send("restore " + device);
    sender_.Send(QString("login %1 accept").arg(device));
  }

  void InjectFault() {
    const QString device = sim_.Address(int(random_.bounded(3)));
    QString fault;
    switch (random_.bounded(7)) {
    case 0:
    case 1:
    case 2: {
      static const int lengths[] = {3000, 20000, 60000};
      fault = QString("drop %1 %2").arg(device).arg(lengths[random_.bounded(3)]);
      break;
    }
    case 3: {
      // A held login or info reply keeps an add's network step waiting long enough to show its
      // note.
      static const char* const operations[] = {"stream", "snapshot", "ptz", "config",
                                               "record", "login",    "info"};
      return Hold(QString("hold %1 %2")
                      .arg(device, operations[random_.bounded(int(std::size(operations)))]));
    }
    case 4: fault = QString("alarm %1 1 motion").arg(device); break;
    case 5:
      for (const QString& d : held_)
        Restore(d);
      held_.clear();
      fault = "restore the held devices";
      break;
    case 6: DiskFault(); return;
    }
    if (!fault.startsWith("restore"))
      sender_.Send(fault);
    steps << "fault: " + fault;
    Print(QString("step %1: %2").arg(steps.size()).arg(steps.last()));
  }

  // The recording folder's disk: filled, made read-only, freed again in turn.
  void DiskFault() {
    const QString record = record_;
    QString fault;
    if (readOnly_) {
      readOnly_.reset();
      fault = "the recording folder writable again";
    } else if (QFileInfo::exists(record + "/filler")) {
      QFile::remove(record + "/filler");
      fault = "the recording disk freed";
    } else if (random_.bounded(2) == 0) {
      FillDisk(record, keptFree);
      fault = "the recording disk filled";
    } else {
      readOnly_ = std::make_unique<ScopedMount>(ScopedMount::ReadOnly, record);
      fault = "the recording folder read-only";
    }
    steps << "fault: " + fault;
    Print(QString("step %1: %2").arg(steps.size()).arg(steps.last()));
  }

  void ReleaseFaults() {
    readOnly_.reset();
    QFile::remove(record_ + "filler");
    for (const QString& d : held_)
      Restore(d);
  }

  // The file system seen through a model or the proxies over it (a file name's completer).
  static bool ListsFiles(const QAbstractItemModel* model) {
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model))
      model = proxy->sourceModel();
    return qobject_cast<const QFileSystemModel*>(model) != nullptr;
  }

  // The texts the user is shown in lists, trees, labels and window titles. A file dialog and any
  // view of the file system show folders (a recording disk's, named after every device) that are
  // not the program's to choose.
  static QStringList ShownTexts() {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || qobject_cast<QFileDialog*>(top))
        continue;
      texts << top->windowTitle();
      for (QLabel* label : top->findChildren<QLabel*>())
        if (label->isVisible())
          texts << label->text();
      QList<QAbstractItemView*> views = top->findChildren<QAbstractItemView*>();
      if (auto* view = qobject_cast<QAbstractItemView*>(top))
        views << view; // a completer's pop-up is a view of its own
      for (QAbstractItemView* view : views) {
        if (!view->isVisible() || !view->model() || ListsFiles(view->model()))
          continue;
        QAbstractItemModel* model = view->model();
        std::function<void(const QModelIndex&, int)> collect = [&](const QModelIndex& parent,
                                                                   int depth) {
          for (int r = 0; r < model->rowCount(parent) && texts.size() < 5000; ++r)
            for (int c = 0; c < model->columnCount(parent); ++c) {
              const QModelIndex index = model->index(r, c, parent);
              texts << index.data().toString();
              if (c == 0 && depth < 4)
                collect(index, depth + 1);
            }
        };
        collect(view->rootIndex(), 0);
      }
    }
    texts.removeAll(QString());
    return texts;
  }

  void Check() {
    // The rows the step queued are written first: a file may come before its row is.
    TLogServer::Instance().Flush(Scaled(kWaitMs));
    std::map<Invariant, QStringList> found;
    found[Invariant::RecordingLedger] =
        CheckRecordingLedger(home_, !*ended, {}, &RecordFile::IsBeingWritten);
    if (!found[Invariant::RecordingLedger].isEmpty() && !*ended) {
      // A start's row comes with the device's answer or the first frame, which this thread hears
      // of by a posted message: a file may be a moment ahead of its row. Looked at again once
      // what was posted is handled.
      QCoreApplication::sendPostedEvents();
      TLogServer::Instance().Flush(Scaled(kWaitMs));
      found[Invariant::RecordingLedger] =
          CheckRecordingLedger(home_, !*ended, {}, &RecordFile::IsBeingWritten);
    }
    found[Invariant::DeviceIdentity] = CheckDeviceIdentity(home_);
    found[Invariant::UserScope] =
        scope_ ? CheckUserScope(home_, *scope_, ShownTexts()) : CheckUserScope(home_);
    found[Invariant::DatabaseIntegrity] = CheckDatabaseIntegrity(home_);
    found[Invariant::NoticeOncePerCause] = CheckNoticeOncePerCause(NoticesSeen());
    found[Invariant::LogRowsTrue] = CheckLogRowsTrue(home_);
    for (auto& [invariant, problems] : found) {
      problems = UnexplainedProblems(invariant, problems, KnownFaults(), &known);
      if (!problems.isEmpty())
        faults << QString("step %1 (%2): the %3 fails:\n  %4")
                      .arg(steps.size())
                      .arg(steps.value(steps.size() - 1))
                      .arg(InvariantName(invariant), problems.join("\n  "));
    }
  }

  QRandomGenerator random_;
  QHash<QString, int> used_;            // how often each choice was taken, by its key
  QMap<QString, int> opened_;           // the files its file dialogs opened, by kind
  QHash<QString, qsizetype> firstSeen_; // the step at which each choice was first offered
  std::pair<QString, QString> road_;    // the last step's screen and choice
  QHash<QString, std::pair<QString, QString>> openedBy_; // screen: the screen and choice before
  QSet<QString> unfinished_;   // choices that open a screen left with choices never taken
  QPointer<QDialog> refusing_; // the dialog the walk's end is closing, and since when
  qint64 refusingSince_ = 0;
  quint32 seed_;
  std::atomic<qsizetype> stepCount_{0};
  std::mutex lastStepMutex_;
  QString lastStep_; // written before each step runs; read by the watchdog once it hangs
  QString home_;
  QString record_; // the recording disk
  DemoSimulator& sim_;
  FaultSender sender_;
  std::optional<ScopeSnapshot> scope_;
  QString password_;
  QStringList values_;
  QStringList held_;
  QList<QPointer<QWidget>> dropTargets_; // where a drag may end: the screen's surfaces and views
  std::unique_ptr<ScopedMount> readOnly_;
  std::atomic<qint64> beat_{0};
  std::atomic<bool> stalled_{false};
  std::atomic<bool> checking_{false}; // the walk checks its invariants on the user-interface thread
  qsizetype stallAt_ = -1;            // under lastStepMutex_
  QString stallStack_;                // under lastStepMutex_
  int busy_ = 0;
  bool done_ = false;
};

class Explorer : public testing::TestWithParam<bool> {};

// The command that runs a program where it writes only below /tmp: in a mount namespace of its
// own, the machine's root read-only (as an ordinary user finds it) and a /tmp of its own. As root
// the walk's program would offer the machine's disk for recordings and pictures, and an operator
// may take it; the walk keeps to its own folders. Without the rights for it, the program as it is.
QStringList WritingBelowOwnTmp(const QStringList& command) {
  static const QString script =
      "mount -t tmpfs -o mode=1777 tmpfs /tmp && mount -o remount,bind,ro / && exec \"$@\"";
  const QStringList wrapper = {"unshare", "--mount", "--propagation", "private", "--",
                               "sh",      "-c",      script,          "sh"};
  static const bool possible = ::geteuid() == 0 && [&] {
    QProcess probe;
    probe.start(wrapper[0], wrapper.mid(1) << "true");
    return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
  }();
  return possible ? wrapper + command : command;
}

// Runs this very test again on an X server of its own, when there is one and this is not the run.
bool RanOnItsOwnServer(quint32 seed) {
  if (!qEnvironmentVariableIsEmpty("VZ_TEST_DISPLAY"))
    return false;
  XServer x(kScreenWidth, kScreenHeight);
  if (x.Display().isEmpty())
    return false;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VZ_TEST_DISPLAY", x.Display());
  env.insert("VZ_EXPLORER_SEED", QString::number(seed));
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::ForwardedChannels);
  const QStringList command = WritingBelowOwnTmp(
      {QCoreApplication::applicationFilePath(),
       QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
  run.start(command[0], command.mid(1));
  run.waitForFinished(-1);
  EXPECT_TRUE(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
      << "the walk on " << x.Display().toStdString() << " failed (seed " << seed << "): "
      << (run.exitStatus() == QProcess::NormalExit
              ? QString("exit code %1").arg(run.exitCode()).toStdString()
              : std::string("ended by a signal"));
  return true;
}

} // namespace

TEST_P(Explorer, WalksTheLiveWidgetsAndKeepsTheInvariants) {
  const bool ordinary = GetParam();
  const quint32 seed = qEnvironmentVariableIsSet("VZ_EXPLORER_SEED")
                           ? quint32(qEnvironmentVariable("VZ_EXPLORER_SEED").toULong())
                           : QRandomGenerator::system()->generate();
  std::cout << "explorer as " << (ordinary ? "ordinary user kate" : "administrator") << ", seed "
            << seed << ", " << SoakSeconds() << " s (VZ_EXPLORER_SEED=" << seed << " replays it)"
            << std::endl;
  if (RanOnItsOwnServer(seed))
    return;
  // A walk that ends abnormally keeps what it printed: each line goes out as it is written.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  const quint16 control = FreePort();
  ASSERT_NE(control, 0);
  // A spare device, which the search finds and no one stored yet, for the adds to meet.
  DemoSimulator sim(control, 0, 1);
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  // The LAN search asks the walk's own simulator, which answers for its devices.
  ASSERT_GT(sim.SearchPort(), 0);
  DevsimDevice::SetSearchEndpoint("127.0.0.1", quint16(sim.SearchPort()));
  // A disk of its own for the recordings, when this run may mount one: 64 MB above the least space
  // the settings page lets the program keep free, which it keeps, so that the page's checks pass
  // as they do for a user; only what is written takes memory. It outlives the home, whose
  // tear-down reads the files.
  QTemporaryDir recordings;
  const qint64 reserve = qint64(kMinReservedMegabytes) << 20;
  const ScopedMount disk(ScopedMount::Tmpfs, recordings.path(), reserve + (64 << 20));
  std::cout << (disk.ok() ? "recording on a tmpfs with 64 MB above the space kept free"
                          : "recording on the test's disk, none kept free")
            << std::endl;
  TempHome home;
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml")); // the program's texts, as it shows them
  for (const KnownFault& known : KnownFaults())             // at the home's tear-down as well
    ExpectKnownFault(known.invariant, known.fault, known.problems);
  for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    QDir().mkpath(home.path(xdg));
    qputenv(xdg, QFile::encodeName(home.path(xdg)));
  }
  const QString user = ordinary ? kOrdinaryName : "admin";
  const QString password = ordinary ? kOrdinaryPassword : kAdministratorPassword;
  int userId = 0;
  {
    const auto db =
        SeedAutoLoginUser(home, user, password, ordinary ? 0x7D6 : 0x7FFF, ordinary ? 2 : 1);
    ASSERT_TRUE(db && SetSystemCfgText("StartupDisplayWizard", "0") &&
                (disk.ok() ? SetSystemCfgText("ResSize", QString::number(kMinReservedMegabytes))
                           : KeepNoDiskReserve()));
    // The back-connect listener on a port of the walk's own, not the shared default.
    ASSERT_TRUE(SetSystemCfgText("NotifyServerPort", QString::number(FreePort())));
    DEMO_SEED seed;
    ASSERT_TRUE(
        SeedDemoDevices(*db, home, kDemoDeviceType, WalkDevices(sim), user, ordinary, &seed));
    userId = seed.user;
    // The administrator has ordinary users to manage, whose devices he assigns: two, as a walk
    // may delete one before it assigns him anything.
    for (const char* name : {kOrdinaryName, "lena"}) {
      ASSERT_TRUE(ordinary ||
                  db->Execute("insert into UserList(UserName,UserPsw,UserRight,UserLevel) "
                              "values(?,?,?,?)",
                              {name, HashPassword(kOrdinaryPassword), 0x7D6, 2}));
    }
  }
  const QString folder = recordings.path() + "/";
  SettingsStore::setValue(kRecordingFoldersKey, QStringList{folder});
  ASSERT_TRUE(SetSystemCfgText("Disk", folder));

  bool ended = false;
  const ProcessEnd previousEnd = SetProcessEnd([&](int) { ended = true; });
  {
    CQelDvrClientApp app;
    ASSERT_TRUE(app.InitInstance());
    const SharedDatabase shared(home.dir());
    std::optional<ScopeSnapshot> scope;
    if (ordinary)
      scope = TakeScope(home.dir(), userId);
    Walk walk(seed, home.dir(), folder, sim, control, scope, password);
    walk.ended = &ended;
    walk.keptFree = disk.ok() ? reserve : 0;
    walk.Run(SoakSeconds());
    walk.Print(QString("explorer as %1: %2 steps, seed %3")
                   .arg(ordinary ? "kate" : "admin")
                   .arg(walk.steps.size())
                   .arg(seed));
    QStringList dialogs(walk.dialogs.begin(), walk.dialogs.end());
    dialogs.sort();
    walk.Print(
        QString("dialog classes opened (%1): %2").arg(dialogs.size()).arg(dialogs.join(", ")));
    const QStringList reachable = ReachableDialogs(ordinary);
    QStringList missed;
    for (const QString& kind : reachable)
      if (!walk.dialogs.contains(kind))
        missed << kind;
    walk.Print(QString("reach: %1 of the %2 dialogs this role can open (%3%); not opened: %4")
                   .arg(reachable.size() - missed.size())
                   .arg(reachable.size())
                   .arg(100 * (reachable.size() - missed.size()) / reachable.size())
                   .arg(missed.join(", ")));
    walk.Print(walk.Files());
    for (auto it = walk.known.begin(); it != walk.known.end(); ++it)
      walk.Print(QString("[ KNOWN    ] %1:\n  %2").arg(it.key(), it.value().join("\n  ")));
    EXPECT_TRUE(walk.faults.isEmpty())
        << walk.faults.join("\n").toStdString() << "\nseed " << seed << "; the steps:\n  "
        << walk.steps.join("\n  ").toStdString();
    while (QWidget* modal = QApplication::activeModalWidget())
      modal->close();
    // The program goes with the walk, not by its exit: the files it records end as at the exit.
    if (!ended) {
      CloseAllRecordings(RecordStop::Exit);
      TLogServer::Instance().Flush(kWaitMs);
    }
  }
  SetProcessEnd(previousEnd);
}

INSTANTIATE_TEST_SUITE_P(Roles, Explorer, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "OrdinaryUser" : "Administrator";
                         });
