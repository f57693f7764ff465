/*
 * Drives a camera from a panel of buttons and a speed slider. Pressing a move button posts a
 * command with a PTZ_PRESS that remembers the target; the release asks that press which road the
 * stop takes: in the press's own call, on a thread beside it, or through the queue. PTZ_MOVES
 * counts the stops sent beside, so that a later press waits until they are written and the
 * destructor until they have ended. The slider changes the speed for later commands and also
 * writes it to the device's settings.
 */
#include "liveview/PtzControlDlg.h"

#include "adapters/ZelkSdk.h"
#include "device/IDevice.h"
#include "device/RequestSent.h"
#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "liveview/PtzTarget.h"
#include "platform/Thread.h"
#include "widgets/BitmapSlider.h"
#include "widgets/ControlWindow.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"
#include "widgets/WidgetMessages.h"

#include <QtGlobal>

#include <utility>

namespace {

const QString kSkinFile = QStringLiteral("PTZ_config.ini");
constexpr UINT WM_PTZ_PANEL_RESIZE = 2125;

struct BUTTON_COMMAND {
  const char* name;
  int command;
  int tip;
};
// The fourteen buttons that move while pressed, with their tool tips.
constexpr BUTTON_COMMAND kMoves[] = {
    {"BTN_YT_UP", 1, 10944},        {"BTN_YT_DOWM", 2, 10945},       {"BTN_YT_LEFT", 3, 10946},
    {"BTN_YT_RIGHT", 4, 10947},     {"BTN_YT_LEFT_UP", 5, 10948},    {"BTN_YT_LEFT_DOWN", 6, 10960},
    {"BTN_YT_RIGHT_UP", 7, 10949},  {"BTN_YT_RIGHT_DOWM", 8, 10961}, {"BTN_ADD_ZOOM", 9, 10923},
    {"BTN_REDUCE_ZOOM", 10, 10922}, {"BTN_REDUCE_FOCUS", 11, 10935}, {"BTN_ADD_FOCUS", 12, 10924},
    {"BTN_ADD_IRIS", 13, 10937},    {"BTN_REDUCE_IRIS", 14, 10936},
};
// These act on the press and send no stop on release. Their -1 is not read: OnButtonPressed picks
// them by name.
constexpr BUTTON_COMMAND kToggles[] = {
    {"BTN_YT_AUTO", -1, 10962}, {"BTN_BRUSH", -1, 10987}, {"BTN_LIGHT", -1, 10986}};
struct LABEL_TEXT {
  const char* name;
  int text;
};
constexpr LABEL_TEXT kLabelTexts[] = {{"STATIC_ZOOM", 10964},
                                      {"STATIC_FOCUS", 10965},
                                      {"STATIC_IRIS", 10963},
                                      {"STATIC_SPEED", 11133}};

} // namespace

// Any name outside kMoves gives -1, so callers test for a command above 0 to tell moves from the
// other buttons.
int PtzButtonCommand(const QString& name) {
  for (const BUTTON_COMMAND& b : kMoves)
    if (name == QLatin1String(b.name))
      return b.command;
  return -1;
}

// Each call must be matched by one StopWritten and one StopEnded. The two counts are apart because
// a press only needs the stop's request to be out, while the destructor needs the whole call to be
// over.
void PTZ_MOVES::StopStarted() {
  std::lock_guard lock(m_mutex);
  ++m_unwritten;
  ++m_running;
}

void PTZ_MOVES::StopWritten() {
  std::lock_guard lock(m_mutex);
  --m_unwritten;
  m_changed.notify_all();
}

void PTZ_MOVES::StopEnded() {
  std::lock_guard lock(m_mutex);
  --m_running;
  m_changed.notify_all();
}

void PTZ_MOVES::WaitStopsWritten() {
  std::unique_lock lock(m_mutex);
  // The condition is tested under the lock before sleeping, so a stop written just earlier is not
  // missed, and with no stops the wait returns at once.
  m_changed.wait(lock, [this] { return m_unwritten == 0; });
}

void PTZ_MOVES::WaitForStops() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_running == 0; });
}

TPtzControlDlg::TPtzControlDlg(QWidget* parent)
    : CSkinDialog(IDD, parent), m_moves(std::make_shared<PTZ_MOVES>()) {
  setObjectName(QStringLiteral("TPtzControlDlg"));
  SetSkinFile(Skin::MainPath(kSkinFile));
}

// The stop threads are detached and cannot be joined, so this count is what the destructor waits
// on. It blocks for as long as their calls take.
TPtzControlDlg::~TPtzControlDlg() { m_moves->WaitForStops(); }

BOOL TPtzControlDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  for (const BUTTON_COMMAND& b : kMoves)
    SetButtonToolTip(QLatin1String(b.name), GetLanText(b.tip));
  for (const BUTTON_COMMAND& b : kToggles)
    SetButtonToolTip(QLatin1String(b.name), GetLanText(b.tip));
  for (const LABEL_TEXT& l : kLabelTexts)
    SetLabelText(QLatin1String(l.name), GetLanText(l.text));
  SetLabelText(QStringLiteral("STATIC_SPEED_NUM"), QString::number(m_speed));
  m_slider = new CBitmapSlider(this);
  m_slider->setObjectName(QStringLiteral("PTZ_SPEED_SLIDER"));
  SetDlgCtrlID(m_slider, kSliderId);
  m_slider->SetBitmapChannel(Skin::MainPath(QStringLiteral("PTZSliderNormal.bmp")),
                             Skin::MainPath(QStringLiteral("PTZSliderDown.bmp")),
                             Skin::MainPath(QStringLiteral("PTZSliderDisable.bmp")));
  m_slider->SetBitmapThumb(Skin::MainPath(QStringLiteral("SpeedNormal.bmp")),
                           Skin::MainPath(QStringLiteral("SpeedSel.bmp")),
                           Skin::MainPath(QStringLiteral("SpeedNormal.bmp")), TRUE);
  m_slider->SetRange(1, 64);
  m_slider->SetPageSize(1);
  m_slider->SetPos(m_speed); // where the speed is: the two never disagree
  ApplyControlRect(m_slider, ReadControlRect(kSkinFile, QStringLiteral("PTZ_SPEED_SLIDER"),
                                             LayoutMode::Absolute));
  m_slider->show();
  m_maxHeight = ReadSkinHeight(kSkinFile, QStringLiteral("MaxWindow_Size"));
  m_minHeight = ReadSkinHeight(kSkinFile, QStringLiteral("MinWindow_Size"));
  m_advancedHeight = ReadSkinHeight(kSkinFile, QStringLiteral("PTZAdvanced_size"));
  m_height = m_maxHeight;
  qDebug("PTZ_ GetMinMaxSize");
  return TRUE;
}

void TPtzControlDlg::resizeEvent(QResizeEvent* event) {
  CSkinDialog::resizeEvent(event);
  // A resize may come before OnInitDialog has created the slider.
  if (m_slider)
    ApplyControlRect(m_slider, ReadControlRect(kSkinFile, QStringLiteral("PTZ_SPEED_SLIDER"),
                                               LayoutMode::Absolute));
}

bool TPtzControlDlg::HasPtzRight() const { return TreeContext().HasRight(kRightPtzControl); }

void TPtzControlDlg::OnButtonPressed(const QString& name) {
  if (!HasPtzRight())
    return; // the release shows the refusal
  if (const int command = PtzButtonCommand(name); command > 0) {
    // The target is fixed at the press, so the stop reaches the same camera even if the selection
    // changes while the button is held.
    const PTZ_TARGET target = SelectedPtzTarget();
    auto press = target ? std::make_shared<PTZ_PRESS>(target) : nullptr;
    // The press is kept only if it was posted. Without a target m_press stays as it was.
    if (press && PostPtzCommand(target, command, m_speed, 0, press))
      m_press = std::move(press);
  } else if (name == QLatin1String("BTN_YT_AUTO")) {
    // Starting sends command 3, the same as the left button, but without a press record, so it
    // runs until the next press of this button or the release of a move button.
    SendPtzCommand(m_auto ? 0 : 3, m_auto ? 0 : m_speed, 0);
    SetButtonCheck(name, !m_auto);
    m_auto = !m_auto;
  } else if (name == QLatin1String("BTN_BRUSH")) {
    SendPtzCommand(m_wiper ? 28 : 27, m_speed, m_wiper ? 0 : 1);
    m_wiper = !m_wiper;
  } else if (name == QLatin1String("BTN_LIGHT")) {
    SendPtzCommand(m_light ? 30 : 29, m_speed, 1);
    m_light = !m_light;
  }
}

void TPtzControlDlg::OnButtonClicked(const QString& name) {
  if (!HasPtzRight()) {
    MyMessageBox::Show(GetLanText(10616), GetLanText(10292));
    return;
  }
  if (PtzButtonCommand(name) > 0) {
    // The stop sent below also ends the automatic turning, so its flag and mark are reset;
    // otherwise the next press of that button would send a stop instead of starting it.
    m_auto = 0;
    SetButtonCheck(QStringLiteral("BTN_YT_AUTO"), FALSE);
    SendStop();
  }
}

void TPtzControlDlg::OnLabelClicked(const QString& name) {
  if (name == QLatin1String("STATIC_TITELINFO"))
    OnButtonClicked(QStringLiteral("BTN_DEPLOY"));
}

bool TPtzControlDlg::SendPtzCommand(int command, int param1, int param2) {
  return PostPtzCommand(SelectedPtzTarget(), command, param1, param2, nullptr);
}

bool TPtzControlDlg::PostPtzCommand(const PTZ_TARGET& target, int command, int param1, int param2,
                                    std::shared_ptr<PTZ_PRESS> press) {
  if (!target)
    return false;
  // The call gets copies and a share of the move counters, so it does not read the dialog's
  // members when it runs.
  PostPtzCall<int>(this, target, [target, command, param1, param2, press, moves = m_moves] {
    CRUISE_INFO info;
    // A running cruise is stopped first, or it would go on steering the camera against this
    // command.
    if (ReadCruiseInfo(target, &info) && info.cruising)
      SendCruiseCommand(target, kCruiseStop, info.path);
    // Toggles and queued stops have no press to follow and go out directly.
    if (!press)
      return target.parent->PTZCommand(command, param1, param2, target.number);
    moves->WaitStopsWritten(); // an earlier stop must not end this press
    // The button was released before the move was sent: a stop goes out in its place and the move
    // is dropped.
    if (!press->StartSending())
      return target.parent->PTZCommand(0, 0, 0, target.number);
    int sent;
    {
      // The inner braces end the watch before Finish, so it covers this one request only. MarkSent
      // lets a stop that waits in WaitSent go out while the answer is still pending.
      REQUEST_SENT_WATCH watch([press] { press->MarkSent(); });
      sent = target.parent->PTZCommand(command, param1, param2, target.number);
    }
    press->Finish();
    return sent;
  });
  return true;
}

void TPtzControlDlg::SendStop() {
  // Taking the press out of the member means that a second release cannot use it again.
  const std::shared_ptr<PTZ_PRESS> press = std::exchange(m_press, nullptr);
  switch (press ? press->Release() : PTZ_STOP_ROAD::Queue) {
  case PTZ_STOP_ROAD::InPlace: return; // the press's call sends the stop
  case PTZ_STOP_ROAD::Beside: SendStopBeside(press); return;
  case PTZ_STOP_ROAD::Queue:
    // With a press the stop goes to the target it remembers; without one, to the target selected
    // now.
    PostPtzCommand(press ? press->Target() : SelectedPtzTarget(), 0, 0, 0, nullptr);
    return;
  }
}

void TPtzControlDlg::SendStopBeside(std::shared_ptr<PTZ_PRESS> press) {
  // The press is on its way and its answer may be held: the stop goes at once, right after the
  // press's request, or the camera turns on until the press is answered.
  m_moves->StopStarted();
  // The stop is counted before the thread starts, so a press posted right afterwards already finds
  // it and waits.
  StartProgramThread("ptz stop", [press, moves = m_moves] {
    // The stop must not overtake the move, or the camera would stop first and then turn.
    press->WaitSent();
    bool written = false;
    {
      REQUEST_SENT_WATCH watch([&] {
        // The flag lets only the first report count. A second one would take the count from 1 past
        // 0 to -1, and WaitStopsWritten would not return.
        if (!std::exchange(written, true))
          moves->StopWritten();
      });
      press->Target().parent->PTZCommand(0, 0, 0, press->Target().number);
    }
    // If the call returned without any report, the count is still lowered here, or the next press
    // would wait forever.
    if (!written)
      moves->StopWritten();
    // Comes after the last use of the target, since it may release the destructor.
    moves->StopEnded();
  }).detach();
}

void TPtzControlDlg::OnSpeedMoved(int position) {
  m_speed = position;
  SetLabelText(QStringLiteral("STATIC_SPEED_NUM"), QString::number(m_speed));
  if (m_slider)
    m_slider->SetPos(m_speed);
  const PTZ_TARGET target = SelectedPtzTarget();
  // Without a login the new speed still applies to later commands, but nothing is written to a
  // device.
  if (!target || !target.parent->GetLoginHandle())
    return;
  // The call works on copies; the members are touched again only in the reply below.
  const QByteArray held = m_settings;
  const int speed = m_speed;
  PostPtzCall<QByteArray>(
      this, target,
      [target, held, speed] {
        const long login = target.parent->GetLoginHandle();
        QByteArray block = held;
        if (block.isEmpty()) {
          // With no block held yet, one is built with speed 0 as the buffer for reading the
          // device's settings, so that the write below changes the speed on top of what the device
          // has.
          block = PtzSettingsWithSpeed({}, target.Index(), 0);
          if (ZELK_GetServerConfig(login, ZELK_CFG_PTZ_PARAM_GET, block.data(),
                                   unsigned(block.size())) != 0)
            return QByteArray();
        }
        block = PtzSettingsWithSpeed(block, target.Index(), speed);
        ZELK_SetServerConfig(login, ZELK_CFG_PTZ_PARAM_SET, block.data(), unsigned(block.size()));
        return block;
      },
      [this](const QByteArray& written) {
        // An empty result means the settings could not be read, so the block held so far is kept.
        if (!written.isEmpty())
          m_settings = written;
      });
}

LRESULT TPtzControlDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_BITMAPSLIDER_MOVED && wParam == kSliderId) {
    OnSpeedMoved(int(lParam));
    return 0;
  }
  if (message == WM_PTZ_PANEL_RESIZE) {
    // Shows all nested children again, then returns the panel to its full height at its parent's
    // top left corner with the width unchanged.
    for (QWidget* w : findChildren<QWidget*>())
      w->show();
    m_height = m_maxHeight;
    setGeometry(0, 0, width(), m_height);
    return 0;
  }
  return CSkinDialog::WindowProc(message, wParam, lParam);
}
