/*
 * Builds the bar's controls, turns their clicks into calls on the selected preview window, its
 * channel, the grid or the hooks in LiveViewContext, and shows the state that results. The
 * constructor creates the controls; OnInitDialog, which must follow it, loads images and texts and
 * does the first layout, and until then resizes are ignored. Button clicks meet in OnButton by id,
 * while slider moves arrive through WindowProc. The target window is looked up anew at each
 * action, and FollowWindow refreshes the marks from the window it is given.
 */
#include "liveview/ShortcutsDlg.h"

#include "device/DeviceCache.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "liveview/GridRules.h"
#include "liveview/LiveBarCommands.h"
#include "liveview/LiveBarRules.h"
#include "liveview/LiveViewContext.h"
#include "liveview/SplitWndDlg.h"
#include "liveview/VideoMngDlg.h"
#include "widgets/BitmapSlider.h"
#include "widgets/ControlWindow.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"
#include "widgets/WidgetMessages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

using S = CShortcutsDlg;

const QString kSkinFile = QStringLiteral("shortcuts.ini");
constexpr int kPopupGap = 5;
// The bell of "alarm.png" takes the left 20 pixels of its face; the caption stands right of it.
constexpr int kAlarmIconRight = 20;

// One row per button. The key is both the button's object name and the name under which
// ApplyLayout finds its rectangle in the skin file.
struct BAR_BUTTON {
  int id;
  const char* image;
  const char* key;
  int tip; // 0 none
};
// The constructor and OnInitDialog both walk this table. An id fetched with m_buttons.at() must
// keep its row here, since at() throws for a missing one.
constexpr BAR_BUTTON kButtons[] = {
    {S::IDC_ALARM, "alarm.png", "BTN_ALARM", 11209},
    {S::IDC_SNAPSHOT, "snapshot.png", "BTN_SNAPSHOT", 10112},
    {S::IDC_RECORD, "record.png", "BTN_RECORD", 10111},
    // The files keep their names; each is drawn with the sign of its button's step (the raising
    // one's "zoom_out.png" with "+"), as the map's and the preview window's are.
    {S::IDC_ZOOM_UP, "zoom_out.png", "BTN_ZOOM_OUT", 10188},
    {S::IDC_ZOOM_DOWN, "zoom_in.png", "BTN_ZOOM_IN", 10187},
    {S::IDC_TALK, "talkback.png", "BTN_TALKBACK", 10030},
    {S::IDC_SOUND, "mute.png", "BTN_MUTE", 10113},
    {S::IDC_CONNECT, "connect.png", "BTN_CONNECT", 11198},
    {S::IDC_DISCONNECT, "Disconnect.png", "BTN_DISCONNECT", 11199},
    {S::IDC_DISCONNECT_ALL, "Dis_All.png", "BTN_DISCONNECT_ALL", 11200},
    {S::IDC_FULL_WINDOW, "Fullscreen.png", "BTN_FULL_WINDOW", 10087},
    {S::IDC_SEQUENCE, "Sequence.png", "BTN_SEQUENCE", 11201},
    {S::IDC_WINDOWS, "AllWin.png", "BTN_WINDOWS", 10786},
    {S::IDC_LINE, "TitleLine.png", "BTN_LINE", 0},
};

CShortcutsDlg* g_bar = nullptr;

CVideoPViewDlg* SelectedWindow() { return GetSelectedPreviewWnd(); }

// Null when no window is selected, when the window shows no channel, or when the channel is no
// CIDevice. A non-null result therefore also proves that a window is selected.
CIDevice* SelectedChannel() {
  CVideoPViewDlg* window = SelectedWindow();
  return window ? dynamic_cast<CIDevice*>(window->ShownChannel()) : nullptr;
}

} // namespace

// Keeps a button in its resting look until the pointer moves over it. A window that covered the
// button reports, as it goes, the pointer where it stood: that crossing is no visit (the
// full-screen button under the pointer that clicked it, once Esc leaves full screen).
class RestUntilMoved : public QObject {
public:
  // Without mouse tracking Qt reports moves only while a mouse button is held, and the filter
  // would miss the plain move it waits for. The object is the button's child and goes with it.
  explicit RestUntilMoved(QWidget* button) : QObject(button), m_button(button) {
    button->setMouseTracking(true);
    button->installEventFilter(this);
  }
  // The made-up Leave takes the hover look away at once. It passes the filter, which holds back
  // nothing but Enter.
  void Arm() {
    m_armed = true;
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_button, &leave);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!m_armed)
      return false;
    if (event->type() == QEvent::Enter)
      return true;
    if (event->type() == QEvent::MouseMove) {
      // Cleared before the Enter is sent, because that event runs through this same filter and
      // would be swallowed while still armed.
      m_armed = false;
      const auto* move = static_cast<QMouseEvent*>(event);
      QEnterEvent enter(move->position(), move->scenePosition(), move->globalPosition());
      QCoreApplication::sendEvent(m_button, &enter);
    }
    return false;
  }

private:
  QWidget* m_button;
  bool m_armed = false;
};

CShortcutsDlg* GetShortcutsDlg() { return g_bar; }

CShortcutsDlg::CShortcutsDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CShortcutsDlg"));
  for (const BAR_BUTTON& b : kButtons) {
    auto* button = new CPngButton(this);
    button->setObjectName(QLatin1String(b.key));
    const int id = b.id;
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
    m_buttons[id] = button;
  }
  m_showMode = new QComboBox(this);
  m_showMode->setObjectName(QStringLiteral("COMBO_SHOWMODE"));
  // Must come after the loop, which puts the full-screen button into the map.
  m_fullScreenRest = new RestUntilMoved(m_buttons.at(IDC_FULL_WINDOW));
  m_volume = new CBitmapSlider(this);
  m_volume->setObjectName(QStringLiteral("BTN_SOUND_BG"));
  SetDlgCtrlID(m_volume, IDC_SLIDER_SOUND);
  g_bar = this;
}

// The split popup has no parent widget, so Qt does not delete it with the bar. The global pointer
// is cleared only when it still names this bar, which leaves a newer one registered.
CShortcutsDlg::~CShortcutsDlg() {
  DetachMessages();
  if (g_bar == this)
    g_bar = nullptr;
  delete m_pSplit;
}

void CShortcutsDlg::OnInitDialog() {
  m_background = QImage(
      Skin::MainPath(ReadSkinValue(kSkinFile, QStringLiteral("Screen"), QStringLiteral("Main"))));
  for (const BAR_BUTTON& b : kButtons) {
    CPngButton* button = m_buttons.at(b.id);
    button->SetImage(Skin::MainPath(QLatin1String(b.image)), b.id == IDC_ALARM ? TRUE : FALSE);
    if (b.tip)
      button->SetToolTipText(GetLanText(b.tip));
  }
  // The line's button is turned off and hidden but stays in the map, so ApplyLayout still treats
  // it like the others.
  m_buttons.at(IDC_LINE)->setEnabled(false);
  m_buttons.at(IDC_LINE)->hide();
  m_volume->SetBitmapChannel(Skin::MainPath(QStringLiteral("sound.bmp")),
                             Skin::MainPath(QStringLiteral("sounda.bmp")), QString(), FALSE);
  m_volume->SetBitmapThumb(Skin::MainPath(QStringLiteral("SoundNormal.bmp")),
                           Skin::MainPath(QStringLiteral("SoundFocus.bmp")),
                           Skin::MainPath(QStringLiteral("SoundDis.bmp")), TRUE);
  // The lowest position is 30, not 0, so the slider's range never reaches zero volume. It starts
  // at 100.
  m_volume->SetRange(30, 100);
  m_volume->SetPos(100);
  m_volume->SetPageSize(1);
  m_showMode->addItem(GetLanText(11229));
  m_showMode->addItem(GetLanText(11228));
  // The item index is the scale flag itself: item 0 stands for 0, item 1 for a set flag.
  // OnShowMode stores the index back the same way.
  m_showMode->setCurrentIndex(LiveViewContext().ShowScale.load() ? 1 : 0);
  m_showMode->setStyleSheet(QStringLiteral(
      "QComboBox { background: transparent; color: #e6ecf2; border: 1px solid #4a5a72; "
      "padding: 0 4px; } QComboBox QAbstractItemView { background: #1e2836; color: #e6ecf2; }"));
  connect(m_showMode, &QComboBox::activated, this, [this](int index) { OnShowMode(index); });
  // Set before the layout and after the images, so that resizeEvent starts laying out once the
  // controls are complete.
  m_initialised = true;
  ApplyLayout();
  FollowWindow(SelectedWindow());
}

// An id without a row in the table gives null; the calls in this class that use the result
// directly pass ids that have one.
CPngButton* CShortcutsDlg::Button(int id) const {
  const auto found = m_buttons.find(id);
  return found == m_buttons.end() ? nullptr : found->second;
}

void CShortcutsDlg::OnButton(int id) {
  switch (id) {
  case IDC_CONNECT: ConnectObject(MainTreeSelection()); break;
  case IDC_DISCONNECT: DisconnectObject(MainTreeSelection()); break;
  case IDC_DISCONNECT_ALL: CloseAllPreviewWnds(); break;
  case IDC_FULL_WINDOW:
    if (const auto& toggle = LiveViewContext().ToggleFullScreen)
      toggle();
    // Armed after the toggle: the pointer still stands on the button, and the Enter reported when
    // the covering window goes would light it up without a move.
    m_fullScreenRest->Arm();
    break;
  case IDC_SEQUENCE: {
    // A result of 0 or 1 is the button's new mark; with another value the button keeps the mark it
    // had.
    const int mark = ToggleSequence();
    if (mark == 0 || mark == 1)
      Button(id)->SetChecked(mark);
    break;
  }
  case IDC_WINDOWS: ToggleSplitPopup(); break;
  case IDC_ALARM:
    // The popup opens above or below the bar depending on the flag changed next, so an open one
    // would be left on the wrong side.
    CloseSplitPopup();
    m_bAlarmListHidden = !m_bAlarmListHidden;
    if (RelayoutPanes)
      RelayoutPanes();
    break;
  case IDC_SNAPSHOT:
    if (CIDevice* channel = SelectedChannel())
      TakeSnapshot(channel, false);
    break;
  case IDC_RECORD: OnRecord(); break;
  case IDC_ZOOM_UP:
  case IDC_ZOOM_DOWN:
    if (CVideoPViewDlg* window = SelectedWindow()) {
      // The level stays within 0 and kMaxZoomLevel: at 9 a step up gives 9 again, at 0 a step down
      // gives 0.
      const int level = id == IDC_ZOOM_UP ? std::min(window->ZoomLevel() + 1, kMaxZoomLevel)
                                          : std::max(window->ZoomLevel() - 1, 0);
      DebugTrace(id == IDC_ZOOM_UP ? u" shang  z_nZoomSize = %d\n" : u" xia  z_nZoomSize = %d\n",
                 level);
      window->SetZoomLevel(level);
    }
    break;
  case IDC_TALK: OnTalk(); break;
  case IDC_SOUND: ApplySoundToSelectedWindow(2); break;
  default: break;
  }
}

// Toggles local recording of the selected channel. A channel with a recording schedule is refused
// with a message, so a manual toggle does not interfere with the schedule.
void CShortcutsDlg::OnRecord() {
  CIDevice* channel = SelectedChannel();
  CIDevice* parent = channel ? channel->GetParentDevice() : nullptr;
  if (!parent)
    return;
  if (channel->GetRecScheduleID() != 0) {
    MyMessageBox(GetLanText(10887), GetLanText(10292), 0).DoModal();
    return;
  }
  const auto& record = LiveViewContext().SetLocalRecording;
  if (!GetMainWindow() || !record)
    return;
  // Read before the toggle, so it is the old state: true asks for a stop and sets the tip the
  // button began with, false asks for a start and sets the other tip.
  const bool recording = parent->IsRecording(long(channel->GetChannelNumber())) != 0;
  record(channel, recording ? 0 : 1);
  Button(IDC_RECORD)->SetToolTipText(GetLanText(recording ? 10111 : 10335));
}

// The window needs no null check of its own, since a channel can only come from a selected window.
void CShortcutsDlg::OnTalk() {
  CVideoPViewDlg* window = SelectedWindow();
  CIDevice* channel = SelectedChannel();
  CVideoMngDlg* grid = GetVideoMngDlg();
  if (!channel || !grid)
    return;
  // On the device's login thread, before the talk start that follows it there: a device slow to
  // answer never holds the user interface.
  if (CIDevice* parent = channel->GetParentDevice())
    parent->RunDeviceCall(
        [parent, number = long(channel->GetChannelNumber())] { return parent->Refresh(number); });
  // The grid holds one talk at a time. If one is running, this click ends it, even when it belongs
  // to another window.
  grid->OnToggleTalk(window->Index());
  // Read back from the window instead of assumed, because the grid may have ended a talk or failed
  // to start one.
  Button(IDC_TALK)->SetChecked(window->TalkOn() ? TRUE : FALSE);
}

// The mode is stored before the checks, so SelectedWindowSound reports it even when there is no
// window or channel to apply it to.
void CShortcutsDlg::ApplySoundToSelectedWindow(int mode) {
  m_nSoundMode = mode;
  CVideoPViewDlg* window = SelectedWindow();
  CVideoMngDlg* grid = GetVideoMngDlg();
  if (!window || !window->ShownChannel() || !grid)
    return;
  const SoundStep step = SoundStepOf(mode, grid->HasSound() != 0);
  if (step == SoundStep::Nothing)
    return;
  // The window's present state serves as the grid's "turn off only" argument: a sounding window is
  // just silenced, a silent one takes the sound over from whichever window had it.
  grid->OnToggleSound(window->SoundOn(), window->Index());
  Button(IDC_SOUND)->SetChecked(window->SoundOn() ? TRUE : FALSE);
  if (step == SoundStep::ToggleKeepGridSound)
    grid->KeepSoundFlag();
}

// With a null window, or one without a channel, the record mark is cleared and the slider
// disabled. The parent is non-null only when the channel is, so the channel number is read safely.
void CShortcutsDlg::FollowWindow(const CVideoPViewDlg* window) {
  auto* channel = window ? dynamic_cast<CIDevice*>(window->ShownChannel()) : nullptr;
  CIDevice* parent = channel ? channel->GetParentDevice() : nullptr;
  Button(IDC_TALK)->SetChecked(window && window->TalkOn() ? TRUE : FALSE);
  Button(IDC_RECORD)
      ->SetChecked(parent && parent->GetRecordState(long(channel->GetChannelNumber())) !=
                                 RECORD_STOPPED
                       ? TRUE
                       : FALSE);
  Button(IDC_SOUND)->SetChecked(window && window->SoundOn() ? TRUE : FALSE);
  m_volume->Enable(channel ? TRUE : FALSE);
}

// Applies the scaling to the channels of the grid's windows, those off the current page included.
// The choice is then stored and saved even when no grid exists, and the combo box starts from it
// next time.
void CShortcutsDlg::OnShowMode(int index) {
  if (index != 0 && index != 1)
    return;
  if (CVideoMngDlg* grid = GetVideoMngDlg())
    for (int i = 0; i < kPreviewWindows; ++i) {
      CVideoPViewDlg* window = grid->PreviewWnd(i);
      auto* channel = window ? dynamic_cast<CIDevice*>(window->ShownChannel()) : nullptr;
      if (CIDevice* parent = channel ? channel->GetParentDevice() : nullptr) {
        parent->ShowToScale(index, long(channel->GetChannelNumber()));
        window->update();
      }
    }
  LiveViewContext().ShowScale = index;
  if (const auto& save = LiveViewContext().SaveShowScale)
    save(index);
}

void CShortcutsDlg::OnVolume(int position) {
  DebugTrace(u"IDC_SLIDER_SOUND ipos=%d\n", position);
  CIDevice* channel = SelectedChannel();
  TDeviceCache* cache = GetDeviceCache();
  if (!channel || !cache)
    return;
  // The volume goes to the cached device with the channel's host and RTSP port, not to the channel
  // object itself. When the channel's parent is a DVR that device takes it; otherwise the cached
  // device's own parent does, if it has one.
  auto* found = dynamic_cast<CIDevice*>(
      cache->FindByHostAndPort(channel->GetHostName(), channel->GetRTSPPort()));
  CIDevice* parent = channel->GetParentDevice();
  if (!found || !parent)
    return;
  const long number = long(channel->GetChannelNumber());
  if (parent->GetDevType() == DEVTYPE_DVR)
    found->SetVolume(static_cast<unsigned long>(position), number);
  else if (CIDevice* owner = found->GetParentDevice())
    owner->SetVolume(static_cast<unsigned long>(position), number);
}

// Creates the popup at the first click and places it anew at each one, since the bar may have
// moved meanwhile. A choice in the popup closes it through chosen().
void CShortcutsDlg::ToggleSplitPopup() {
  if (!m_pSplit) {
    m_pSplit = new CSplitWndDlg;
    m_pSplit->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_pPopup = m_pSplit;
    connect(m_pSplit, &CSplitWndDlg::chosen, this, &CShortcutsDlg::CloseSplitPopup);
  }
  const QRect button(Button(IDC_WINDOWS)->mapToGlobal(QPoint(0, 0)), Button(IDC_WINDOWS)->size());
  const QSize size = m_pSplit->size();
  // Five pixels stay free between button and popup. With the button's top at 600, its height 30
  // and a popup 40 high, the popup starts at 555 above or at 635 below; bottom() is 629, the last
  // row inside the button, hence the extra 1.
  const int top = m_bAlarmListHidden ? button.top() - kPopupGap - size.height()
                                     : button.bottom() + 1 + kPopupGap;
  m_pSplit->move(button.left(), top);
  m_nPopupShow = !m_nPopupShow;
  m_pSplit->setVisible(m_nPopupShow != 0);
}

// Clearing the flag along with the hiding is what makes the next click open the popup again; a
// flag left at 1 would turn that click into another hide.
void CShortcutsDlg::CloseSplitPopup() {
  if (!m_pSplit)
    return;
  m_pSplit->hide();
  m_nPopupShow = 0;
}

// The slider reports its moves as a message with its control id in wParam and the position in
// lParam. The id is the one the constructor gave it.
LRESULT CShortcutsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_BITMAPSLIDER_MOVED && wParam == WPARAM(IDC_SLIDER_SOUND))
    OnVolume(int(lParam));
  return 0;
}

// Rectangles are worked out from the skin file and the bar's present size on each call, with the
// object names as keys, so renaming a control here cuts it off from its skin entry.
void CShortcutsDlg::ApplyLayout() {
  for (auto& [id, button] : m_buttons)
    ApplyControlRect(
        button, ReadControlRect(kSkinFile, button->objectName(), LayoutMode::EdgeRelative, size()));
  for (QWidget* control : {static_cast<QWidget*>(m_showMode), static_cast<QWidget*>(m_volume)})
    ApplyControlRect(control, ReadControlRect(kSkinFile, control->objectName(),
                                              LayoutMode::EdgeRelative, size()));
  // Comes last because the caption is fitted to the width the alarm button has just received.
  PlaceAlarmCaption();
}

void CShortcutsDlg::PlaceAlarmCaption() {
  CPngButton* button = m_buttons.at(IDC_ALARM);
  const QString text = GetLanText(10915);
  // The callback measures the caption in the button's own font at the height being tried, so the
  // size chosen suits the text of the current language.
  const CAPTION_PLACE place =
      CaptionBesideIcon(button->width(), kAlarmIconRight, 15, [&](int height) {
        QFont font = button->CaptionFont();
        font.setPixelSize(height);
        return QFontMetrics(font).horizontalAdvance(text);
      });
  button->SetCaption(place.offsetX, 3, 0, text, RGB(0, 0, 0), place.fontHeight, 0);
}

// The picture is stretched to the bar's size; a plain dark fill stands in when it could not be
// loaded.
void CShortcutsDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_background.isNull())
    painter.fillRect(rect(), QColor(24, 32, 46));
  else
    painter.drawImage(rect(), m_background);
}

void CShortcutsDlg::resizeEvent(QResizeEvent*) {
  if (m_initialised)
    ApplyLayout();
}
