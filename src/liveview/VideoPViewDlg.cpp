/*
 * Runs one preview window of the grid: it opens a channel, shows its frames or a status caption,
 * and turns mouse, buttons, menu and posted messages into device calls. OpenChannel either joins a
 * stream that already plays or starts one, whose outcome arrives later in UpdateConnectState;
 * CloseShownChannel undoes both. The shown channel and the table of draw targets change together
 * in SetShownChannel under the grid's WindowsLock, because the draw callback reads them on adapter
 * threads. Other threads and device workers do not touch the widgets: they post messages to the
 * window handle, and WindowProc sorts these. Steps that need the channel's device must run before
 * the channel is let go.
 */
#include "liveview/VideoPViewDlg.h"

#include "adapters/NetClient.h"
#include "adapters/VideoSurface.h"
#include "device/DeviceCache.h"
#include "device/DeviceEventText.h"
#include "device/IDevice.h"
#include "device/LinkNotices.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/QelTree.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/HttpSocket.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "liveview/GridRules.h"
#include "liveview/LeftBottomViewDlg.h"
#include "liveview/LiveBarCommands.h"
#include "liveview/LiveBarRules.h"
#include "liveview/LiveViewContext.h"
#include "liveview/LiveViewMessages.h"
#include "liveview/PreviewMenu.h"
#include "liveview/PreviewMouse.h"
#include "liveview/ShortcutsDlg.h"
#include "liveview/VideoMngDlg.h"
#include "liveview/VideoSetDlg.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/UiBatch.h"
#include "widgets/ColorStatic.h"
#include "widgets/FramedDialog.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinPalette.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

const QColor kWindowBackground(27, 27, 27);
const QColor kFrameGrey(100, 100, 100);
const QColor kStateEdge(235, 165, 40);
// "The sound of the channel could not be opened".
constexpr int kTextSoundFailed = 13100;
// "Talk with the channel could not be started".
constexpr int kTextTalkFailed = 13260;

// The button images and tooltips, in the order of kButtonIds.
struct ButtonFace {
  // File name inside the skin's main folder; the constructor builds the full path.
  const char* image;
  // Number of the tooltip's text, looked up with GetLanText.
  int tip;
};
constexpr ButtonFace kFaces[] = {
    {"Preview_Close.png", 10243},
    {"Preview_Capture.png", 10112},
    {"Preview_Record.png", 10111},
    {"Preview_Sound.png", 10113},
    {"Preview_Talk.png", 10114},
    // 16108 zooms out and 1520 in; each file wears the sign of its button's step.
    {"Preview_Zoom_In.png", 10187},
    {"Preview_Zoom.png", 10188},
};

// ScrollTitle and ShownTitle measure with this font and paintEvent draws with it, so a change here
// keeps measured and drawn widths equal.
QFont TitleFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  return font;
}

// Loaded once, at the first call, and shared by all windows. If the file cannot be read the image
// is null and paintEvent leaves the strip without a picture.
const QImage& TitlePicture() {
  static const QImage picture(Skin::MainPath(QStringLiteral("PreViewTitle.bmp")));
  return picture;
}

QString LinkDetail(int operation, const CIDevice* parent) {
  QString text;
  COperationTable::Global().GetText(operation, text);
  return DeviceEventText(text, parent);
}

// Writes nothing while the tree context has no WriteLog handler.
void WriteLiveLog(const QString& detail) {
  if (const auto& write = TreeContext().WriteLog)
    write(detail, 6, 60004);
}

// The window that draws over each channel's frames, by the channel's GlobalID, so that the draw
// callback finds it without a search. Guarded by CVideoMngDlg::WindowsLock().
std::unordered_map<unsigned long, CVideoPViewDlg*>& DrawTargets() {
  static std::unordered_map<unsigned long, CVideoPViewDlg*> targets;
  return targets;
}

// The repaints that new frames ask for, one wake-up of the UI thread for all that wait.
UiBatch& FrameRepaints() {
  static UiBatch* batch = new UiBatch; // never destroyed: a posted batch may still run
  return *batch;
}

} // namespace

// The video surface (control 1002): the frames of the channel, or the status caption.
class PreviewSurface : public QWidget {
public:
  explicit PreviewSurface(CVideoPViewDlg* owner) : QWidget(owner), m_owner(owner) {
    // Qt does not clear the widget before a paint, so PaintSurface has to cover the whole area: it
    // fills black wherever the frame does not reach.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse events fall through to the owner, which therefore gets them in its own coordinates and
    // maps them to the surface where it needs to.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    m_owner->PaintSurface(painter, rect());
  }
  // The size published here is what the frames are decoded for, so it has to follow the widget.
  void resizeEvent(QResizeEvent*) override { m_owner->PublishShownSize(); }

private:
  // Also the Qt parent, which deletes this surface; the pointer is not owned here.
  CVideoPViewDlg* m_owner;
};

// Builds the children and leaves the window in its empty state: surface hidden, buttons disabled,
// numbered title. ResetSurface comes after m_surface is made because its update callback repaints
// that widget.
CVideoPViewDlg::CVideoPViewDlg(int index, QWidget* parent) : QWidget(parent), m_index(index) {
  // Without tracking, Qt would send moves only while a button is held, and the cursor of the hover
  // zones would not change.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_surface = new PreviewSurface(this);
  m_surface->hide();
  for (int id : kTitleStaticIds) {
    auto* title = new CColorStatic(this);
    title->setObjectName(QString::number(id));
    title->SetTextColor(RGB(10, 10, 10));
    title->hide();
  }
  auto* transfer = new QFrame(this);
  transfer->setObjectName(QString::number(kTransferStaticId));
  transfer->setFrameStyle(QFrame::Box | QFrame::Plain);
  transfer->setPalette(QPalette(Qt::black));
  transfer->hide();
  m_transferSurface = transfer;
  for (size_t k = 0; k < m_buttons.size(); ++k) {
    auto* button = new CPngButton(this);
    button->SetImage(Skin::MainPath(QString::fromLatin1(kFaces[k].image)), FALSE);
    button->SetToolTipText(GetLanText(kFaces[k].tip));
    button->setObjectName(QString::number(kButtonIds[k]));
    const int id = kButtonIds[k];
    // The lambda keeps the control number and not k, since OnButton works with control numbers,
    // which the menu commands use as well.
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
    button->setCursor(Qt::PointingHandCursor);
    m_buttons[k] = button;
  }
  SetButtonState(0);
  SetEmptyTitle();
  ResetSurface();
  // Runs from construction on; each tick takes one from m_alarmCountdown while an alarm is shown.
  SetTimer(kTimerAlarm, 1000);
}

// Gives the window handle a fresh VideoSurface, without the frames of the one before. The update
// callback takes the handle by value, so a repaint that runs late can test whether the window
// still exists before it touches a member.
void CVideoPViewDlg::ResetSurface() {
  const auto old = VideoSurface::Find(GetSafeHwnd());
  auto surface = std::make_shared<VideoSurface>();
  // The shown size and aspect setting are carried over; otherwise the new surface would have to
  // wait for the next PublishShownSize to learn them.
  if (old)
    surface->SetShownSize(old->ShownSize(), old->KeepsAspect());
  surface->SetUpdateCallback([this, window = GetSafeHwnd()] {
    // Presented on an adapter thread: the repaint is asked for on the UI thread, while the window
    // still exists there, together with the other windows' that got a frame meanwhile.
    FrameRepaints().Add([this, window] {
      if (IsWindow(window))
        m_surface->update();
    });
  });
  VideoSurface::Attach(GetSafeHwnd(), surface);
}

// CloseShownChannel returns early when the device refuses, so the transfer client and the channel
// are let go again explicitly. SetShownChannel(nullptr) takes this window out of the draw targets
// and waits for a draw in progress; after it no callback can reach the dying object.
CVideoPViewDlg::~CVideoPViewDlg() {
  CloseShownChannel();
  StopTransferStream();     // also when the device would not stop the channel
  SetShownChannel(nullptr); // also when the device would not stop it
  VideoSurface::Detach(GetSafeHwnd());
  DetachMessages();
}

// Gives null for a number that is not in kButtonIds. Callers here use the result for 1066, 1116
// and 1134 without a test, so these must stay in that table.
CPngButton* CVideoPViewDlg::Button(int id) const {
  for (size_t k = 0; k < kButtonIds.size(); ++k)
    if (kButtonIds[k] == id)
      return m_buttons[k];
  return nullptr;
}

// Null when the parent widget is not a grid or there is none; callers test for it and then go on
// as a single window.
CVideoMngDlg* CVideoPViewDlg::Grid() const { return qobject_cast<CVideoMngDlg*>(parentWidget()); }

// The device that carries the shown channel, read afresh at each call. It is null without a
// channel, so a caller that lets the channel go must fetch the device first.
CIDevice* CVideoPViewDlg::Parent() const {
  auto* channel = dynamic_cast<CIDevice*>(m_channel.load());
  return channel ? channel->GetParentDevice() : nullptr;
}

long CVideoPViewDlg::Number() const {
  const CDeviceBase* channel = m_channel.load();
  return channel ? long(channel->GetChannelNumber()) : 0;
}

// Two ways lead to a picture. A channel its device already plays is joined at once and the result
// is 1; otherwise a live view is started and the result is that of StartLiveView, while
// UpdateConnectState later sets the window to playing. A refusal for visibility or a missing right
// gives 0 and leaves the present picture as it was.
BOOL CVideoPViewDlg::OpenChannel(CDeviceBase* channel) {
  // A channel the user is not given does not exist for them: no video, and no word of it.
  if (!IsShownToUser(channel))
    return 0;
  if (!TreeContext().HasRight(kRightLiveView)) {
    MyMessageBox(GetLanText(10616), GetLanText(10292), 0, this).DoModal();
    return 0;
  }
  // Runs ahead of the lock below, as CloseShownChannel takes m_lock itself.
  if (IsPlaying())
    CloseShownChannel();
  auto* typed = dynamic_cast<CIDevice*>(channel);
  CIDevice* parent = typed ? typed->GetParentDevice() : nullptr;
  if (!parent)
    return 0;
  CScopedLock lock(&m_lock);
  const long number = long(channel->GetChannelNumber());
  // The stream is already there, for instance for another window, so none is started: the device
  // only gets this window as a further target.
  if (parent->IsPlaying(number)) {
    parent->ShowVideo(GetSafeHwnd(), m_displayStream, number);
    SetShownChannel(channel);
    channel->SetWndIndex(m_index);
    m_surface->show();
    // Set before SetStatus(2, 1), which enables all buttons for a playing window but just the
    // close button for a waiting one.
    m_playing = 1;
    // Status 2 writes the title and a waiting caption; status 5 then clears that caption, picks
    // the stream and moves the selection. In the other order the caption would remain.
    SetStatus(2, 1);
    SetStatus(5, 1);
    // A recording that began before this window joined is shown on its button and in the tree as
    // well.
    if (parent->IsRecording(number)) {
      SetStatus(6, 1);
      ChangeChIcon(kChannelRecording, channel, 1);
    }
    return 1;
  }
  // The channel is set before the start: SetStatus does nothing without one, and
  // UpdateConnectState ignores a result whose channel is not the shown one.
  SetShownChannel(channel);
  SetStatus(5, 1);
  channel->SetWndIndex(m_index);
  const int started = parent->StartLiveView(GetSafeHwnd(), number);
  // The device opens the stream of its own setting; the window shows the one its cell wants.
  if (started && m_channel.load() == channel)
    parent->ShowVideo(GetSafeHwnd(), m_displayStream, number);
  return started;
}

// Ends what the window runs on its channel: camera zoom, sound, talk, local recording, bit rate
// and timed capture. It must run while m_channel is still set, because StopCameraZoom and
// AskDevice find the device through it.
void CVideoPViewDlg::CloseFlags(CIDevice* parent, long number) {
  CDeviceBase* channel = m_channel.load();
  StopCameraZoom();
  if (m_sound) {
    AskDevice(kRefusedSound, 0, [parent, number] { return parent->OpenAudio(0, number); });
    Button(1066)->SetChecked(FALSE);
    m_sound = 0;
  }
  if (m_talk) {
    AskDevice(kRefusedTalk, 0, [parent, number] { return parent->StartTalk(0, number); });
    Button(1134)->SetChecked(FALSE);
    m_talk = 0;
  }
  if (m_localRecording) {
    // A StopRecordingAtClose handler has precedence; without one the recording is switched off
    // like any other.
    if (const auto& stop = LiveViewContext().StopRecordingAtClose)
      stop(channel);
    else if (const auto& record = LiveViewContext().SetLocalRecording)
      record(channel, 0);
    m_localRecording = 0;
    Button(1116)->SetChecked(FALSE);
  }
  if (m_bitRate) {
    KillTimer(kTimerBitRate);
    m_bitRate = 0;
  }
  if (m_timedCapture) {
    KillTimer(kTimerCapture);
    m_timedCapture = 0;
    m_captureRefused = 0;
  }
}

// Gives 1 when the channel is gone and 0 when there was none or the device would not let it go.
// After such a refusal the picture is shown again and the channel stays, but sound, talk and
// recording have already been ended by CloseFlags.
int CVideoPViewDlg::CloseShownChannel() {
  CScopedLock lock(&m_lock);
  CDeviceBase* channel = m_channel.load();
  if (!channel)
    return 0;
  CIDevice* parent = Parent();
  const long number = Number();
  if (!IsPlaying() || !parent) {
    // A channel that never connected is forgotten, so that no window keeps an object the
    // trees may delete. Its open may still be on its way: the stop follows it.
    if (parent && channel->GetWndIndex() == m_index)
      parent->LeaveLiveView(GetSafeHwnd(), number);
    LeaveWndIndex(channel);
    SetShownChannel(nullptr);
    SetStatus(5, 0);
    m_state = 0;
    m_surface->hide();
    StopTransferStream();
    update();
    return 1;
  }
  CloseFlags(parent, number);
  m_surface->hide();
  if (!parent->LeaveLiveView(GetSafeHwnd(), number)) {
    m_surface->show();
    return 0;
  }
  // Before the channel is let go, its window index passes to another window that plays it, or
  // becomes -1.
  LeaveWndIndex(channel);
  ChangeChIcon(kChannelLinked, channel, 0);
  // Needs m_channel still set, since SetStatus returns at once without a channel. It restores the
  // empty title and moves the selection.
  SetStatus(5, 0);
  // The callback stays registered under the channel's GlobalID. DrawCallback looks up the window
  // by that id, so another window that still shows the channel goes on being drawn over.
  parent->SetDrawCB(&DrawCallback, channel->GetGlobalID(), number);
  m_playing = 0;
  // The next channel starts unzoomed, with the wheel set to digital zoom.
  m_restoreLevel = 3;
  m_zoomLevel = 0;
  m_zoomMode = 1;
  // Follows the steps above because they reach the channel and its device through m_channel.
  SetShownChannel(nullptr);
  m_state = 0;
  StopTransferStream();
  update();
  // The selected window may be another one by now, so that one refreshes the toolbar.
  if (CVideoMngDlg* grid = Grid())
    if (CVideoPViewDlg* selected = grid->SelectedPreviewWnd())
      selected->UpdateToolbarState();
  return 1;
}

// Starts a second client for the channel beside the normal live view. A result of 1 means only
// that a handle was given: the picture changes over in OnTransferConnected. It gives 0 without a
// channel, when a client already runs, or when the start fails.
int CVideoPViewDlg::StartTransferStream() {
  CDeviceBase* channel = m_channel.load();
  CIDevice* parent = Parent();
  if (!channel || !parent || m_transferHandle)
    return 0;
  const QByteArray host = parent->GetHostName().toUtf8();
  const int number = int(Number());
  // The callback gets the window handle and not the object, so a late event carries no pointer to
  // a window that may be gone.
  void* user = reinterpret_cast<void*>(GetSafeHwnd().value());
  // A device with a non-zero stream server id is reached through that server, whose address and
  // port the StreamServer handler must supply. With id 0 the client connects to the device's own
  // host.
  if (const unsigned server = parent->GetVtduID()) {
    QByteArray address;
    int port = 0;
    const auto& find = LiveViewContext().StreamServer;
    if (!find || !find(server, &address, &port))
      return 0;
    m_transferHandle = _NET_ClientStart_Trans(
        address.constData(), port, host.constData(), int(parent->GetRTSPPort()),
        int(parent->GetHTTPPort()), parent->GetUserNameW().toUtf8().constData(),
        parent->GetPassword().toUtf8().constData(), number, &TransferCallback, user);
  } else {
    m_transferHandle = NET_ClientStart(host.constData(), int(parent->GetRTSPPort()),
                                       int(parent->GetHTTPPort()), number, &TransferCallback, user);
  }
  DebugTrace(u"双击打开主码流预览[%s]通道[%d]\n", parent->GetDeviceName(), number);
  return m_transferHandle ? 1 : 0;
}

// Touches no member: it turns the client's event into a message, so that the work is done in
// WindowProc. Events other than the three tested are dropped.
void CVideoPViewDlg::TransferCallback(int, int event, long value, void* user) {
  const HWND window(reinterpret_cast<std::uintptr_t>(user));
  if (event == kNetClientConnected)
    PostMessage(window, WM_DEVICE_LINK_OK, WPARAM(window.value()), LPARAM(value)); // the handle
  else if (event == kNetClientCaptured || event == kNetClientCaptureFailed)
    PostMessage(window,
                event == kNetClientCaptured ? kTransferSnapshotDone : kTransferSnapshotFailed,
                WPARAM(window.value()), LPARAM(value));
}

// Swaps the video surface for the transfer surface. The handle tells clients apart: with
// m_transferHandle at 7, a message left over from client 5 changes nothing.
void CVideoPViewDlg::OnTransferConnected(int handle) {
  if (!m_transferHandle || handle != m_transferHandle)
    return; // a client stopped before its connection was told
  // Remembered so that StopTransferStream can bring the strip back if it was on.
  m_savedTitleStrip = m_titleStrip;
  if (m_titleStrip)
    ShowTitleStrip(0);
  m_surface->hide();
  m_transferSurface->show();
  m_transferPlaying = 1;
}

// An empty file name reports a snapshot that failed. The message carries no name, so it is taken
// from m_transferCapture, which OnButton stored when it asked.
void CVideoPViewDlg::OnTransferSnapshot(bool written) {
  if (CDeviceBase* channel = m_channel.load())
    ReportClientSnapshot(channel, written ? m_transferCapture : QString());
}

// Does nothing without a running client, so closing paths may call it freely. It does not show the
// normal surface again; a caller that keeps the channel uses StopTransferStreamShowingVideo.
void CVideoPViewDlg::StopTransferStream() {
  if (!m_transferHandle)
    return;
  NET_ClientStop(m_transferHandle);
  m_transferHandle = 0;
  m_transferPlaying = 0;
  DebugTrace(u"关闭主码流预览.......\n");
  m_transferSurface->hide();
  // Non-zero only after a connection hid the strip; a client stopped before it connected leaves
  // the strip alone.
  if (m_savedTitleStrip)
    ShowTitleStrip(1);
  m_savedTitleStrip = 0;
}

void CVideoPViewDlg::StopTransferStreamShowingVideo() {
  StopTransferStream();
  if (m_channel.load())
    m_surface->show();
}

int CVideoPViewDlg::HitTestSector(QPoint at) const {
  return PreviewSector(at, size(), kTitleHeight);
}

void CVideoPViewDlg::LoadWindowCursor(int resource, bool repaint) {
  // The cursor resources of the window, drawn by the platform here.
  static const std::map<int, Qt::CursorShape> kCursors = {
      {181, Qt::UpArrowCursor}, {182, Qt::SizeVerCursor},      {183, Qt::SizeHorCursor},
      {186, Qt::SizeHorCursor}, {189, Qt::PointingHandCursor}, {1675, Qt::ClosedHandCursor}};
  // A number outside the table gives the arrow cursor.
  const auto found = kCursors.find(resource);
  setCursor(found == kCursors.end() ? Qt::ArrowCursor : found->second);
  if (repaint)
    update();
}

// Lets a playing channel go without regard to the device's answer, unlike CloseShownChannel, which
// keeps the channel on a refusal. A local recording is not stopped here; just the window's own
// mark of it is cleared.
void CVideoPViewDlg::DetachChannel() {
  CDeviceBase* channel = m_channel.load();
  CIDevice* parent = Parent();
  if (!IsPlaying() || !channel || !parent)
    return;
  const long number = Number();
  if (m_sound)
    AskDevice(kRefusedSound, 0, [parent, number] { return parent->OpenAudio(0, number); });
  if (m_talk)
    AskDevice(kRefusedTalk, 0, [parent, number] { return parent->StartTalk(0, number); });
  m_sound = m_talk = 0;
  if (m_localRecording) {
    m_localRecording = 0;
    Button(1116)->SetToolTipText(GetLanText(10111));
  }
  KillTimer(kTimerBitRate);
  m_bitRate = 0;
  StopCameraZoom();
  m_surface->hide();
  parent->LeaveLiveView(GetSafeHwnd(), number);
  LeaveWndIndex(channel);
  ChangeChIcon(kChannelLinked, channel, 0);
  m_playing = 0;
  // Has to come before SetShownChannel(nullptr), as SetStatus needs the channel.
  SetStatus(5, 0);
  SetShownChannel(nullptr);
  m_state = 0;
  m_restoreLevel = 3;
  update();
}

// Takes the outcome of a start made by OpenChannel. A result for a channel the window no longer
// shows is ignored. After a failure m_channel stays set while m_playing is 0, so a later
// CloseShownChannel takes its branch for channels that never connected.
void CVideoPViewDlg::UpdateConnectState(CDeviceBase* channel, int connected) {
  CIDevice* parent = Parent();
  if (!channel || channel != m_channel.load() || !parent)
    return;
  const long number = Number();
  if (connected) {
    parent->ShowToScale(LiveViewContext().ShowScale != 0, number);
    PublishShownSize();
    channel->SetWndIndex(m_index);
    m_surface->show();
    // Set before SetStatus, so that the buttons become usable and not just the close button.
    m_playing = 1;
    SetStatus(2, 1);
    LinkRestored(parent);
    WriteLiveLog(LinkDetail(60110, parent));
    // To the main window this message brings the channel's GlobalID. Posted to a preview window,
    // the same message brings the handle of a transfer client.
    PostMessage(GetMainWindow(), WM_DEVICE_LINK_OK, WPARAM(channel->GetGlobalID()), 0);
    update();
    return;
  }
  LeaveWndIndex(channel);
  m_surface->hide();
  SetEmptyTitle();
  m_rightText.clear();
  SetButtonState(0);
  m_playing = 0;
  parent->StopLiveView(number); // the open failed: the stream is there for no window
  const QString detail = LinkDetail(60112, parent) + "\n\n";
  // The log entry does not depend on the notice: the message on screen follows only if a handler
  // exists and LinkLossNoticeDue agrees.
  WriteLiveLog(detail);
  if (const auto& show = TreeContext().ShowInfo; show && LinkLossNoticeDue(parent))
    show(detail, QString());
  update();
}

// Three fields change together: m_title is the text that scrolls, m_fullTitle the one it is
// compared with, and m_titleForms the variants ShownTitle chooses from by width. Setting the first
// two equal ends a scroll in progress.
void CVideoPViewDlg::UpdateTitle() {
  CDeviceBase* channel = m_channel.load();
  CIDevice* parent = Parent();
  if (!channel || !parent)
    return;
  m_title = m_fullTitle = PreviewTitle(parent->GetDeviceName(), channel->GetDeviceName());
  m_titleForms = ChannelTitleForms(m_title, channel->GetDeviceName(), m_index + 1);
  if (m_titleStrip)
    update(0, 0, width(), kTitleHeight);
}

// Numbers shown to the user start at 1, so the window of index 0 is titled with 1.
void CVideoPViewDlg::SetEmptyTitle() {
  m_title = m_fullTitle = FormatText(u"%s%d", GetLanText(10098), m_index + 1);
  m_titleForms = EmptyTitleForms(GetLanText(10098), m_index + 1);
  if (m_titleStrip)
    update(0, 0, width(), kTitleHeight);
}

// The channel's GlobalID is handed over as the callback's user value, and DrawCallback finds the
// window from it.
void CVideoPViewDlg::RegisterDrawCallback() {
  if (CIDevice* parent = Parent())
    parent->SetDrawCB(&DrawCallback, m_channel.load()->GetGlobalID(), Number());
}

// With indexOnly set, just the number changes. Otherwise a playing channel is told its new index
// and gets its callback again, and an empty window gets a title with the new number. A window
// still waiting for its channel changes its number alone.
void CVideoPViewDlg::SetWndIndex(int indexOnly, int index) {
  m_index = index;
  if (indexOnly)
    return;
  if (IsPlaying() && m_channel.load()) {
    m_channel.load()->SetWndIndex(index);
    RegisterDrawCallback();
  } else if (!m_channel.load()) {
    SetEmptyTitle();
    update();
  }
}

void CVideoPViewDlg::RemoveDrawCallback() {
  if (CIDevice* parent = Parent(); parent && IsPlaying())
    parent->SetDrawCB(nullptr, 0, Number());
}

// Changes the stream the window shows; 1 is the main stream, other values use the sub stream's
// size. A zoom ends here unless the grid is changing its layout, in which case the same part of
// the picture is kept.
void CVideoPViewDlg::ApplyDisplayStream(int stream) {
  CIDevice* parent = Parent();
  if (!parent)
    return;
  if (!CVideoMngDlg::LayoutChanging())
    m_zoomLevel = 0;
  // The zoom rectangle is in the shown stream's pixels, so it follows the switch.
  const ZOOM_RECT whole = WholePicture(parent, stream);
  // m_displayStream must still hold the old stream at this point, because it gives the size the
  // rectangle is scaled from.
  m_zoom =
      m_zoomLevel > 0 ? ScaleZoomRect(m_zoom, WholePicture(parent, m_displayStream), whole) : whole;
  m_displayStream = stream;
  parent->ShowVideo(GetSafeHwnd(), stream, Number());
  RegisterDrawCallback();
  // The rectangle is now in the new stream's pixels, so the device has to be given it again.
  if (m_zoomLevel > 0 && IsPlaying())
    SendZoomRect(parent);
  update();
}

// State 0 disables all buttons, 1 leaves the first one, 2 enables all. The first entry of
// kButtonIds therefore has to remain the close button.
void CVideoPViewDlg::SetButtonState(int state) {
  m_buttonState = state;
  for (size_t k = 0; k < m_buttons.size(); ++k)
    m_buttons[k]->setEnabled(state == 2 || (state == 1 && k == 0));
}

// Sets caption, buttons and m_state from a status code; the value of on matters for codes 5 and 6
// alone. Without a channel and its device nothing happens, so call it before letting the channel
// go. PaintSurface lays the caption over an existing frame when m_state is not 2.
void CVideoPViewDlg::SetStatus(int code, int on) {
  CDeviceBase* channel = m_channel.load();
  CIDevice* parent = Parent();
  if (!channel || !parent)
    return;
  CVideoMngDlg* grid = Grid();
  // False for an index without a window, and for all indexes when there is no grid.
  const auto plays = [grid](int j) {
    const CVideoPViewDlg* window = grid ? grid->PreviewWnd(j) : nullptr;
    return window && window->IsPlaying();
  };
  const auto record = [channel](int on) {
    if (const auto& set = LiveViewContext().SetLocalRecording)
      set(channel, on);
  };
  switch (code) {
  case 2:
    m_caption = GetLanText(10891);
    UpdateTitle();
    ChangeChIcon(kChannelConnecting, channel, 1);
    // A connected window keeps its buttons usable; only a window that waits has just close.
    SetButtonState(IsPlaying() ? 2 : 1);
    m_state = 2;
    break;
  case 3:
    // No recording starts here: the device cannot send yet, and a recording that status 4
    // suspended goes on by itself once the channel plays again.
    m_caption = GetLanText(10892);
    SetButtonState(IsPlaying() ? 2 : 1);
    m_state = 2;
    break;
  case 4:
    m_caption = GetLanText(10893);
    // Suspending is preferred to stopping, if a handler for it exists. m_localRecording is not
    // cleared in this branch, so the wish to record is kept.
    if (m_localRecording && LiveViewContext().SuspendLocalRecording)
      LiveViewContext().SuspendLocalRecording(channel);
    else if (m_localRecording)
      record(0);
    SetButtonState(1);
    m_state = 3;
    break;
  case 5:
    if (on) {
      m_caption.clear();
      if (m_index < 0 || m_index >= kPreviewWindows)
        break;
      SetButtonState(2);
      m_state = 2;
      // The stream depends on how many cells the layout has and whether this one is maximised. A
      // window outside a grid counts as a single maximised cell.
      ApplyDisplayStream(
          DisplayStreamFor(grid ? grid->WindowCount() : 1, m_maximized != 0 || !grid));
      m_zoom = WholePicture(parent, m_displayStream);
      if (grid) {
        // Moves the selection on, ready for the next channel; a negative result leaves it where it
        // is. A layout can have 64 cells while there are 36 windows, so the search is capped at
        // 36.
        const int next =
            NextSelection(m_index, std::min(grid->WindowCount(), kPreviewWindows), plays);
        if (next >= 0)
          grid->SelectWindow(next);
      }
    } else {
      m_zoom = ZOOM_RECT{};
      SetEmptyTitle();
      if (grid)
        grid->SelectWindow(PreviousSelection(m_index, plays));
      m_rightText.clear();
      SetButtonState(0);
      m_state = 0;
    }
    break;
  case 6:
    Button(1116)->SetChecked(on ? TRUE : FALSE);
    Button(1116)->SetToolTipText(GetLanText(on ? 10335 : 10111));
    // Stored before UpdateToolbarState, so that the bar is refreshed with the new recording state.
    m_localRecording = on;
    UpdateToolbarState();
    break;
  case 9:
    m_caption = GetLanText(10894);
    m_state = 4;
    break;
  case 10:
    m_caption = GetLanText(11098);
    m_state = 5;
    break;
  default: break;
  }
  update(QRect(QPoint(0, 0), m_surface->size()));
  m_surface->update();
}

// The countdown is in ticks of the one-second alarm timer: with ClearAlarmStatusTime at 10 the
// alarm goes out at the tenth tick. With 0 no countdown runs and the alarm stays until it is
// switched off by a call.
void CVideoPViewDlg::SetAlarmState(int on) {
  m_alarm = on ? 1 : 0;
  if (on) {
    m_blink = 0;
    m_alarmCountdown = LiveViewContext().ClearAlarmStatusTime;
  } else {
    m_alarmCountdown = 0;
  }
}

void CVideoPViewDlg::closeEvent(QCloseEvent* event) {
  // Stops the ids from 122 up to kTimerAlarm. A timer added to this window needs an id in that
  // range to be stopped here.
  for (UINT_PTR id = 122; id <= kTimerAlarm; ++id)
    KillTimer(id);
  QWidget::closeEvent(event);
}

// Advances the title by one step and repaints only if the text changed, so a title at rest costs
// no drawing.
void CVideoPViewDlg::ScrollTitle() {
  const bool fits = QFontMetrics(TitleFont()).horizontalAdvance(m_title) <= TitleRect().width();
  const QString next = ScrolledTitle(m_title, m_fullTitle, fits);
  if (next == m_title)
    return;
  m_title = next;
  if (m_titleStrip)
    update(0, 0, width(), kTitleHeight);
}

// Each timer also checks that its work still makes sense, as a tick may find the channel gone or
// the strip hidden. The alarm's countdown is lowered only while above 0: from 3 it reaches 0 at
// the third tick and clears the alarm once.
void CVideoPViewDlg::OnTimer(UINT_PTR id) {
  if (id == kTimerTitleScroll) {
    ScrollTitle();
  } else if (id == kTimerAlarm && m_alarmCountdown > 0 && --m_alarmCountdown == 0) {
    SetAlarmState(0);
    update();
    m_surface->update();
  } else if (id == kTimerZoomStop) {
    StopCameraZoom();
  } else if (id == kTimerCapture && m_channel.load()) {
    const long long now = Clock::instance().tickMs();
    if (IsCaptureDue(now, m_lastCaptureMs, LiveViewContext().TimedCapture.load())) {
      // Moved on whether or not a picture is taken, so a lost channel is tried again after a full
      // interval and not at the next tick.
      m_lastCaptureMs = now;
      CIDevice* parent = Parent();
      const bool connected = parent && parent->GetConnectState(Number()) == CONNECT_OK;
      // A lost channel is told once, not at every due tick, until it is back.
      if (connected || !m_captureRefused)
        TakeSnapshot(m_channel.load(), true);
      m_captureRefused = connected ? 0 : 1;
    }
  } else if (id == kTimerBitRate && m_titleStrip && m_channel.load()) {
    unsigned long rate = 0, rate2 = 0;
    // A rate of 0 or a failed query keeps the text shown before. The division drops the remainder:
    // 2048500 is written as 2048 Kbps.
    if (CIDevice* parent = Parent(); parent && parent->GetBitRate(rate, rate2, Number()) && rate) {
      m_rightText = FormatText(u"%d Kbps", int(rate / 1000));
      update(0, 0, width(), kTitleHeight);
    }
  }
}

// Switching this on also shortens the title by 85 pixels, because TitleRect reserves 197 instead
// of 112 at the right.
void CVideoPViewDlg::ToggleBitRate() {
  m_bitRate = !m_bitRate;
  if (m_bitRate) {
    SetTimer(kTimerBitRate, 1000);
  } else {
    KillTimer(kTimerBitRate);
    m_rightText.clear();
  }
  LayoutChildren();
  update(0, 0, width(), kTitleHeight);
}

// Buttons go with the strip, and LayoutChildren gives the strip's height to the video or takes it
// back.
void CVideoPViewDlg::ShowTitleStrip(int show) {
  m_titleStrip = show ? 1 : 0;
  for (CPngButton* button : m_buttons)
    button->setVisible(m_titleStrip != 0);
  LayoutChildren();
  update();
}

// Hands a sound or talk call to the device's worker and posts the message in refused if switching
// on fails. Calls are counted, those for switching off too: if an open is call 1 and a close call
// 2, a refusal of 1 arriving late no longer matches and is dropped by OnAudioRefused. The caller
// must have checked that there is a device.
void CVideoPViewDlg::AskDevice(UINT refused, int on, std::function<int()> call) {
  CIDevice* parent = Parent();
  const unsigned asked = ++(refused == kRefusedSound ? m_soundCalls : m_talkCalls);
  // The answer may come after the window is gone, so the lambda holds the handle and not this
  // object.
  const HWND self = GetSafeHwnd();
  parent->RunDeviceCall(std::move(call), [self, refused, on, asked](int ok) {
    if (on && !ok)
      PostMessage(self, refused, WPARAM(asked), 0);
  });
}

// Button and flag change at once, before the device has answered; OnAudioRefused takes them back
// if it refuses. So 1 means the device was asked, and 0 that no channel plays.
int CVideoPViewDlg::SetSound(int on) {
  CIDevice* parent = Parent();
  if (!IsPlaying() || !parent)
    return 0;
  const long number = Number();
  AskDevice(kRefusedSound, on, [parent, on, number] { return parent->OpenAudio(on, number); });
  Button(1066)->SetChecked(on ? TRUE : FALSE);
  DebugTrace(on ? u"[%s] Open Sound\n" : u"[%s] Close Sound\n", m_channel.load()->GetDeviceName());
  m_sound = on ? 1 : 0;
  UpdateToolbarState();
  return 1;
}

// Works like SetSound, but asks just for a channel with a device, not for a playing one.
int CVideoPViewDlg::SetTalk(int on) {
  CIDevice* parent = Parent();
  if (!m_channel.load() || !parent)
    return 0;
  const long number = Number();
  AskDevice(kRefusedTalk, on, [parent, on, number] { return parent->StartTalk(on, number); });
  Button(1134)->SetChecked(on ? TRUE : FALSE);
  m_talk = on ? 1 : 0;
  UpdateToolbarState();
  return 1;
}

// Undoes what SetSound or SetTalk showed ahead of the answer. The value asked is the count
// AskDevice gave that call; a different count, or a flag already off, makes the refusal stale.
void CVideoPViewDlg::OnAudioRefused(UINT refused, unsigned asked) {
  // A later request of the window, or a close, has taken its place.
  const bool sound = refused == kRefusedSound;
  if (asked != (sound ? m_soundCalls : m_talkCalls) || !(sound ? m_sound : m_talk))
    return;
  // Reported, not pretended: the grid then keeps no window for it.
  if (const auto& show = TreeContext().ShowInfo)
    show(GetLanText(sound ? kTextSoundFailed : kTextTalkFailed), m_title);
  Button(sound ? 1066 : 1134)->SetChecked(FALSE);
  (sound ? m_sound : m_talk) = 0;
  if (CVideoMngDlg* grid = Grid())
    grid->ForgetAudioWindow(m_index, sound);
  UpdateToolbarState();
}

// For the user it inverts the recording. For record-all it brings the channel to the state of
// RecordAllFlag and leaves one that already has it. A channel with a recording schedule is not
// touched: the user gets a message, record-all passes over it in silence. A result of 1 does not
// mean that anything changed.
int CVideoPViewDlg::ToggleLocalRecording(int fromRecordAll) {
  CDeviceBase* channel = m_channel.load();
  CIDevice* parent = Parent();
  const auto& record = LiveViewContext().SetLocalRecording;
  if (!IsPlaying() || !channel || !parent || !record)
    return 0;
  if (channel->GetRecScheduleID() != 0) {
    if (!fromRecordAll)
      MyMessageBox(GetLanText(10887), GetLanText(10292), 0).DoModal();
    return 0;
  }
  const bool recording = parent->IsRecording(Number()) != 0;
  if (!fromRecordAll) {
    // Stopping one recording by hand clears the flag. Since record-all inverts it, the next
    // record-all then starts recordings instead of stopping them.
    if (recording)
      LiveViewContext().RecordAllFlag = 0;
    record(channel, recording ? 0 : 1);
  } else if (LiveViewContext().RecordAllFlag.load() != 0 && !recording) {
    record(channel, 1);
  } else if (LiveViewContext().RecordAllFlag.load() == 0 && recording) {
    record(channel, 0);
  }
  return 1;
}

void CVideoPViewDlg::RecordByRecordAll(int start) {
  CDeviceBase* channel = m_channel.load();
  CIDevice* parent = Parent();
  const auto& record = LiveViewContext().SetLocalRecording;
  // Both sides are reduced to true or false before they are compared, and the handler is called
  // only on a difference, so a second start does not disturb a running recording.
  if (IsPlaying() && channel && parent && record &&
      (parent->IsRecording(Number()) != 0) != (start != 0))
    record(channel, start);
}

void CVideoPViewDlg::UpdateToolbarState() {
  CVideoMngDlg* grid = Grid();
  CShortcutsDlg* bar = GetShortcutsDlg();
  // Only the selected window speaks for the bar; a change elsewhere leaves its marks.
  if (bar && grid && grid->SelectedPreviewWnd() == this)
    bar->FollowWindow(this);
}

void CVideoPViewDlg::ToggleTimedCapture() {
  if (!m_channel.load())
    return;
  m_timedCapture = !m_timedCapture;
  if (m_timedCapture) {
    // The interval counts from now, so the first picture comes after one interval and not at once.
    // The timer looks each second whether it is due.
    m_lastCaptureMs = Clock::instance().tickMs();
    SetTimer(kTimerCapture, 1000);
  } else {
    KillTimer(kTimerCapture);
  }
}

// Does nothing in a layout of one cell, which already fills the grid. A maximised window shows
// stream 1.
void CVideoPViewDlg::ToggleMaximize() {
  CVideoMngDlg* grid = Grid();
  if (!grid || grid->WindowCount() == 1)
    return;
  m_maximized = !m_maximized;
  if (m_maximized) {
    grid->ShowSingleWindow(this);
    if (m_channel.load())
      ApplyDisplayStream(1);
  } else {
    grid->RestoreFromSingleWindow(this);
    // In the layout of four the window keeps stream 1 when it shrinks; in the others it goes back
    // to stream 0.
    if (m_channel.load() && grid->WindowCount() != 4)
      ApplyDisplayStream(0);
    LayoutChildren();
  }
}

// The band is written here and read by DrawOnFrame on an adapter thread, hence the mutex. The
// surface's size is stored with it, since it is needed to convert the band to frame pixels.
void CVideoPViewDlg::SetRubberBand(const QRect& band) {
  std::lock_guard lock(m_bandMutex);
  m_rubberBand = band.normalized();
  m_bandSpace = m_surface->size();
}

QRect CVideoPViewDlg::RubberBand() const {
  std::lock_guard lock(m_bandMutex);
  return m_rubberBand;
}

// Title buttons, menu commands and posted commands meet here. Sound and talk are not switched
// directly but posted to the grid with the present state and index, because the grid keeps each of
// them to one window.
void CVideoPViewDlg::OnButton(int id) {
  CVideoMngDlg* grid = Grid();
  switch (id) {
  case 1072: CloseShownChannel(); break;
  case 1066:
    if (grid)
      PostMessage(grid->GetSafeHwnd(), WM_TOGGLE_SOUND, WPARAM(m_sound), LPARAM(m_index));
    break;
  case 1134:
    if (grid)
      PostMessage(grid->GetSafeHwnd(), WM_TOGGLE_TALK, WPARAM(m_talk), LPARAM(m_index));
    break;
  case 1520: SetZoomLevel(std::min(m_zoomLevel + 1, kZoomLevelsByButton)); break;
  case 16108: SetZoomLevel(std::max(m_zoomLevel - 1, 0)); break;
  case 1126:
    // While the transfer picture is shown the snapshot comes from its client, which reports the
    // outcome later by message. The file's folders are made first, and the name is kept for
    // OnTransferSnapshot.
    if (m_transferPlaying) {
      m_transferCapture = SnapshotFileOf(m_channel.load());
      CreatePathDirectories(m_transferCapture);
      NET_ClientCapture(m_transferHandle, m_transferCapture.toUtf8().constData());
    } else if (IsPlaying()) {
      TakeSnapshot(m_channel.load(), false);
    }
    break;
  case 1116:
    ToggleLocalRecording(0);
    UpdateToolbarState();
    break;
  default: break;
  }
}

// The first zoom centres where the mouse is in the picture the window shows.
ZOOM_RECT CVideoPViewDlg::WholePicture(CIDevice* parent, int stream) {
  CLIENT_PARAM param;
  // Without the device's client parameters the rectangle is all zeros.
  if (!parent->GetClientParam(param, 0))
    return {};
  return stream == 1 ? ZOOM_RECT{0, double(param.MainWidth), 0, double(param.MainHeight)}
                     : ZOOM_RECT{0, double(param.SubWidth), 0, double(param.SubHeight)};
}

// For callers that have no mouse position of their own, such as a button or the menu: the cursor's
// present place is used.
void CVideoPViewDlg::SetZoomLevel(int level) { SetZoomLevel(level, mapFromGlobal(QCursor::pos())); }

void CVideoPViewDlg::SetZoomLevel(int level, QPoint mouse) {
  if (level > m_zoomLevel)
    DebugTrace(u" shang  z_nZoomSize = %d\n", level);
  else if (level < m_zoomLevel)
    DebugTrace(u" xia  z_nZoomSize = %d\n", level);
  m_zoomLevel = level;
  CIDevice* parent = Parent();
  const auto surface = VideoSurface::Find(GetSafeHwnd());
  if (!parent || !IsPlaying() || !surface)
    return;
  // The new rectangle is worked out from the one shown so far and from the size of the last frame,
  // which is why a surface is needed.
  m_zoom = DigitalZoomRect(level, surface->LastSourceSize(), m_zoom, mouse, size());
  SendZoomRect(parent);
}

// Fractions are cut off. QRect counts both corners as inside: x1 0 and x2 1920 give right() 1920
// but width() 1921, so the corners carry the values.
void CVideoPViewDlg::SendZoomRect(CIDevice* parent) {
  QRect area(QPoint(int(m_zoom.x1), int(m_zoom.y1)), QPoint(int(m_zoom.x2), int(m_zoom.y2)));
  parent->ZoomImage(&area, Number());
}

void CVideoPViewDlg::SetRestoreFrameLevel(int level) {
  // A negative count marks a level without a frame number; then neither the device nor the stored
  // level changes.
  const int frames = RestoreFrames(level);
  CIDevice* parent = Parent();
  if (!IsPlaying() || !parent || frames < 0)
    return;
  m_restoreLevel = level;
  parent->SetRestoreFrame(UINT(frames), Number());
}

// In mode 0 the wheel drives the camera, in mode 1 it steps the digital zoom. Only a single full
// notch of 120 counts; a finer step, such as 15 from a touchpad, goes to the base class.
void CVideoPViewDlg::wheelEvent(QWheelEvent* event) {
  const int notch = event->angleDelta().y();
  if (m_zoomMode == 0) {
    if (!CameraZoomByWheel(notch))
      QWidget::wheelEvent(event);
    return;
  }
  CIDevice* parent = Parent();
  if ((notch != 120 && notch != -120) || !IsPlaying() || !parent ||
      parent->GetConnectState(Number()) != CONNECT_OK)
    return QWidget::wheelEvent(event);
  SetZoomLevel(notch > 0 ? std::min(m_zoomLevel + 1, kZoomLevelsByWheel)
                         : std::max(m_zoomLevel - 1, 0),
               event->position().toPoint());
}

// The stop goes to the channel the zoom was started on, before the window can show another one.
void CVideoPViewDlg::StopCameraZoom() {
  // A timer id of 0 means the wheel started no zoom, and then no stop is sent that could halt some
  // other movement of the camera.
  if (!m_zoomStopTimer)
    return;
  KillTimer(kTimerZoomStop);
  m_zoomStopTimer = 0;
  if (CIDevice* parent = Parent())
    parent->SendPTZCommand(0, 0, 0, Number());
}

// A wheel has no release, so the stop comes from a timer: each notch starts kZoomStopMs anew, and
// the camera stops once no further notch arrives in that time. Command 9 is sent for a turn up and
// 10 for a turn down. False leaves the event to the base class.
bool CVideoPViewDlg::CameraZoomByWheel(int delta) {
  CIDevice* parent = Parent();
  if ((delta != 120 && delta != -120) || !m_channel.load() || !parent ||
      parent->GetConnectState(Number()) != CONNECT_OK || !TreeContext().HasRight(kRightPtzControl))
    return false;
  KillTimer(kTimerZoomStop);
  m_zoomStopTimer = int(SetTimer(kTimerZoomStop, kZoomStopMs));
  parent->SendPTZCommand(delta > 0 ? 9 : 10, 1, 0, Number());
  return true;
}

namespace {
// Counts area zooms whose thread has not finished; atomic because the threads lower it themselves.
std::atomic<int> areaZoomsPending{0};
} // namespace

int CVideoPViewDlg::AreaZoomsPending() { return areaZoomsPending.load(); }

// Blocks for the length of the request, so it is run on its own thread. The result is 1 for the
// codes 0 and -6 and 0 for the rest.
int CVideoPViewDlg::SendAreaZoom(const QByteArray& host, int port, const QByteArray& user,
                                 const QByteArray& password, const QByteArray& path) {
  constexpr int kAreaZoomTimeoutMs = 2000;
  const int result = SendCameraCommand(host.constData(), port, user, password, path.constData(),
                                       kAreaZoomTimeoutMs);
  // Any answer counts as sent; only the socket's own steps fail.
  return result == 0 || result == -6 ? 1 : 0;
}

// Begins a band only in mode 0, on a connected channel and with the PTZ right. False means that no
// drag has started.
bool CVideoPViewDlg::AreaZoomPress(QPoint at) {
  CIDevice* parent = Parent();
  if (m_zoomMode != 0 || !m_channel.load() || !parent ||
      parent->GetConnectState(Number()) != CONNECT_OK || !TreeContext().HasRight(kRightPtzControl))
    return false;
  m_areaDrag = 1;
  // From here on the band is in surface coordinates: with the title strip on, x loses 1 and y
  // loses kTitleHeight.
  m_bandStart = m_bandEnd = m_surface->mapFrom(this, at);
  grabMouse(); // in place of confining the cursor: the band is kept inside below
  return true;
}

// True while a drag is on, which tells mouseMoveEvent to do nothing else with the move.
bool CVideoPViewDlg::AreaZoomMove(QPoint at) {
  if (!m_areaDrag)
    return false;
  // With the mouse grabbed, points outside the window arrive too. In a window 400 wide, x 450
  // becomes 399 and x -20 becomes 0.
  const QPoint inside(std::clamp(at.x(), 0, width() - 1), std::clamp(at.y(), 0, height() - 1));
  m_bandEnd = m_surface->mapFrom(this, inside);
  const QRect band = QRect(m_bandStart, m_bandEnd).normalized();
  DebugTrace(u"Left=%d Top = %d Right= %d, Bottom= %d\n", band.left(), band.top(), band.right(),
             band.bottom());
  SetRubberBand(band);
  return true;
}

bool CVideoPViewDlg::AreaZoomRelease(QPoint at) {
  if (!m_areaDrag)
    return false;
  // Takes the release point into the band; it needs m_areaDrag still set.
  AreaZoomMove(at);
  m_areaDrag = 0;
  releaseMouse();
  // Empty when the band gives no usable values; the drag then ends without a request.
  const auto values = AreaZoomValues(m_bandStart, m_bandEnd, m_surface->size());
  m_bandStart = m_bandEnd = {};
  SetRubberBand({});
  CIDevice* parent = Parent();
  if (!values || !parent)
    return true;
  // The login is copied here; the worker never touches the device.
  const QByteArray host = parent->GetHostName().toUtf8();
  const int port = int(parent->GetHTTPPort());
  const QByteArray user = parent->GetUserNameW().toUtf8();
  const QByteArray password = parent->GetPassword().toUtf8();
  const QByteArray path = AreaZoomPath(*values);
  // Raised before the thread starts, so there is no moment in which a request under way is not
  // counted.
  ++areaZoomsPending;
  StartProgramThread("area zoom", [=] {
    SendAreaZoom(host, port, user, password, path);
    --areaZoomsPending;
  }).detach();
  return true;
}

// Moves the zoomed part by the way since the last point: from (100, 80) to (110, 75) the drag is
// (10, -5). m_lastPoint starts at the press and is renewed here, so each move adds only its own
// step.
void CVideoPViewDlg::PanZoomedPicture(QPoint at) {
  const auto surface = VideoSurface::Find(GetSafeHwnd());
  CIDevice* parent = Parent();
  if (!parent || !IsPlaying() || !surface)
    return;
  setCursor(Qt::ClosedHandCursor);
  const QPoint drag = at - m_lastPoint;
  m_zoom = PanZoomRect(m_zoom, drag, size(), surface->LastSourceSize());
  m_lastPoint = at;
  DebugTrace(u"offset_x = %d offset_y=%d  pix.x=%d, pix_y= %d    x1 = %d y1 = %d x2 = %d y2 = %d\n",
             drag.x(), drag.y(), at.x(), at.y(), int(m_zoom.x1), int(m_zoom.y1), int(m_zoom.x2),
             int(m_zoom.y2));
  SendZoomRect(parent);
}

// Entry for posted messages. A message without a branch of its own goes to OnCommand by its
// number, so a command can be posted either inside WM_COMMAND or directly.
LRESULT CVideoPViewDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICE_LINK_OK)
    OnTransferConnected(int(lParam));
  else if (message == kTransferSnapshotDone || message == kTransferSnapshotFailed)
    OnTransferSnapshot(message == kTransferSnapshotDone);
  else if (message == kRefusedSound || message == kRefusedTalk)
    OnAudioRefused(message, unsigned(wParam));
  else if (message == WM_COMMAND)
    OnCommand(UINT(wParam));
  else
    OnCommand(message);
  return 0;
}

void CVideoPViewDlg::OnCommand(UINT id) {
  using namespace PreviewCommand;
  CVideoMngDlg* grid = Grid();
  switch (id) {
  case kCommandBitRate: ToggleBitRate(); break;
  case Stream0:
  case Stream1:
  // Relies on the three stream commands having consecutive numbers: the distance from Stream0 is
  // the stream 0, 1 or 2.
  case Stream2: ChooseStream(int(id - Stream0)); break;
  case Sound: OnButton(1066); break;
  case Talk: OnButton(1134); break;
  case Close: CloseShownChannel(); break;
  case CloseAll: CloseAllPreviewWnds(); break;
  case RemoteConfig:
    if (const auto& open = LiveViewContext().RemoteConfig;
        open && TreeContext().HasRight(kRightDeviceManage))
      open(m_channel.load());
    break;
  case TitleStrips:
    // This window's strip decides for the whole grid: if it is on, all are hidden.
    if (grid)
      grid->ShowWindowToolbars(!m_titleStrip);
    break;
  case LeaveFullScreen:
    if (grid)
      grid->SetFullScreen(0);
    break;
  case ZoomIn: OnButton(1520); break;
  case 1520:
  case 16108: OnButton(int(id)); break;
  // Mode 1 makes the wheel zoom digitally and a drag move the zoomed picture; mode 0 makes the
  // wheel zoom the camera and a drag draw the area band.
  case ZoomModeDigital: m_zoomMode = 1; break;
  case ZoomModeArea: m_zoomMode = 0; break;
  case ColourDialog: {
    CFramedDialog dialog(this);
    dialog.setWindowTitle(GetLanText(11010));
    auto* page = new CVideoSetDlg;
    page->resize(262, 190);
    dialog.SetContent(page);
    dialog.exec();
    break;
  }
  case DisplayFlag:
    if (m_channel.load()) {
      m_displayFlag = !m_displayFlag;
      update();
    }
    break;
  // The snapshot and the local recording are the title strip's buttons.
  case Snapshot: OnButton(1126); break;
  case LocalRecord: OnButton(1116); break;
  case RecordAll:
    if (grid)
      grid->ToggleRecordAll();
    break;
  case TimedCapture: ToggleTimedCapture(); break;
  default: break;
  }
}

// Selects the window, collects its state, lets PreviewMenuItems decide on the entries and runs the
// chosen one through OnCommand. With no entries no menu opens, and a cancelled menu gives 0 and
// runs nothing.
void CVideoPViewDlg::ShowContextMenu(QPoint screen) {
  CVideoMngDlg* grid = Grid();
  if (grid)
    grid->SelectWindow(m_index);
  CIDevice* parent = Parent();
  PREVIEW_MENU_STATE state;
  state.channel = m_channel.load() != nullptr;
  state.playing = IsPlaying();
  state.transfer = m_transferPlaying != 0;
  state.connected = parent && parent->GetConnectState(Number()) == CONNECT_OK;
  state.fullScreen = grid && grid->IsFullScreen();
  state.titleStrip = m_titleStrip != 0;
  state.stream = parent ? parent->GetPlayStreamMode() : 0;
  state.sound = m_sound != 0;
  state.talk = m_talk != 0;
  state.recording = m_localRecording.load() != 0;
  state.timedCapture = m_timedCapture != 0;
  state.recordAll = LiveViewContext().RecordAllFlag.load() != 0;
  state.configRight = TreeContext().HasRight(kRightDeviceManage);
  const PREVIEW_MENU menu = PreviewMenuItems(state);
  if (menu.items.empty())
    return;
  std::vector<QString> topTexts, streamTexts;
  for (const PREVIEW_MENU_ITEM& item : menu.items)
    (item.inStreamSubmenu ? streamTexts : topTexts).push_back(GetLanText(item.text));
  topTexts.push_back(GetLanText(kStreamSubmenuText));
  CMyMenu popup(FittingMenuWidth(menu.itemWidth, topTexts), menu.itemHeight);
  CMyMenu streams(FittingMenuWidth(150, streamTexts), 20, &popup);
  // Owns the item data for as long as the menus are used, since they get plain pointers. Each item
  // has its own allocation, so the pointers stay valid when the vector grows.
  std::vector<std::unique_ptr<MenuItemData>> texts;
  const auto data = [&texts](int text) {
    texts.push_back(std::make_unique<MenuItemData>(GetLanText(text), kMenuItemNormal));
    return texts.back().get();
  };
  for (const PREVIEW_MENU_ITEM& item : menu.items) {
    const UINT flags =
        MF_OWNERDRAW | (item.checked ? MF_CHECKED : 0) | (item.grayed ? MF_GRAYED : 0);
    if (!item.inStreamSubmenu) {
      popup.AppendMenu(flags, item.id, data(item.text));
      continue;
    }
    // The submenu is hooked in at the first stream entry, so it stands at that entry's place in
    // the menu and is absent when there are none.
    if (streams.actions().isEmpty()) {
      popup.AppendMenu(MF_OWNERDRAW, 0, data(kStreamSubmenuText));
      popup.actions().constLast()->setMenu(&streams);
    }
    streams.AppendMenu(flags, item.id, data(item.text));
  }
  const UINT chosen =
      popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x(), screen.y());
  if (chosen)
    OnCommand(chosen);
}

// Stores the choice in the database first and changes the device only if that succeeded, so the
// two do not drift apart. Choosing the present stream does nothing.
void CVideoPViewDlg::ChooseStream(int stream) {
  CDeviceBase* channel = m_channel.load();
  CIDevice* parent = Parent();
  if (!channel || !parent || parent->GetPlayStreamMode() == stream)
    return;
  // A failed write is reported by the database layer (caption 10122) and changes nothing.
  if (!ExecuteSql(QStringLiteral("update ChannelMng set StreamType = ? where ChannelID = ?"),
                  {stream, channel->GetDevID()}))
    return;
  parent->SetPlayStreamMode(stream);
  // This device type needs only another display stream, while others open the channel again. The
  // numberings differ: mode 0 is display stream 1, any other mode 0.
  if (parent->GetDevType() == DEVTYPE_VORN)
    ApplyDisplayStream(stream == 0 ? 1 : 0);
  else
    OpenChannel(channel);
  SetSound(m_sound);
}

// Leaves one pixel of frame around the video, or the title strip above it. The buttons run from
// the right in steps of 15: at width 400 the first stands at x 384, the second at 369 and the
// seventh at 294.
void CVideoPViewDlg::LayoutChildren() {
  const int w = width();
  const int h = height();
  const QRect video = m_titleStrip ? QRect(1, kTitleHeight, w - 2, h - kTitleHeight - 1)
                                   : QRect(1, 1, w - 2, h - 2);
  m_surface->setGeometry(video);
  m_transferSurface->setGeometry(video);
  if (m_titleStrip)
    for (size_t k = 0; k < m_buttons.size(); ++k)
      m_buttons[k]->setGeometry(w - 15 * int(k) - 16, 0, kTitleHeight, kTitleHeight);
}

void CVideoPViewDlg::resizeEvent(QResizeEvent*) { LayoutChildren(); }

// A press may begin several things at once: an area band, a drag to another window and a camera
// movement. Each has its own flag, which the release ends.
void CVideoPViewDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  const QPoint at = event->position().toPoint();
  AreaZoomPress(at);
  setFocus();
  // Starting point for PanZoomedPicture.
  m_lastPoint = at;
  m_leftDown = 1;
  // The title strip belongs to its buttons: only the picture selects and drags the window.
  CVideoMngDlg* grid = Grid();
  if (grid && m_surface->geometry().contains(at)) {
    grid->SelectWindow(m_index);
    m_dragging = 1;
    UpdateToolbarState();
  }
  CIDevice* parent = Parent();
  // The scroller of the map asks for the PTZ right as well: steering is a PTZ operation.
  if (m_hoverZone >= 0 && parent && parent->GetConnectState(Number()) == CONNECT_OK &&
      TreeContext().HasRight(kRightPtzControl)) {
    // Makes the release send the stop, wherever the mouse is by then.
    m_ptzMoving = 1;
    parent->SendPTZCommand(PreviewZoneCommand(m_hoverZone), CurrentPtzSpeed(), 0, Number());
  }
}

// The first use that applies takes the move: the area band, then panning a zoomed picture, and
// last the search for a steering zone and its cursor.
void CVideoPViewDlg::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (AreaZoomMove(at))
    return;
  if (m_zoomMode == 1 && m_leftDown && m_zoomLevel > 0 && (event->buttons() & Qt::LeftButton))
    return PanZoomedPicture(at);
  CIDevice* parent = Parent();
  if (!parent || parent->GetConnectState(Number()) != CONNECT_OK)
    return;
  m_hoverZone = PreviewHoverZone(event->position().toPoint(), size(), m_titleStrip != 0);
  // Indexed by the hover zone, so zones run from 0 to 3 and a further one would need its cursor
  // here.
  static const Qt::CursorShape kZoneCursors[] = {Qt::UpArrowCursor, Qt::SizeVerCursor,
                                                 Qt::SizeHorCursor, Qt::SizeHorCursor};
  if (m_hoverZone >= 0)
    setCursor(kZoneCursors[m_hoverZone]);
  else
    unsetCursor();
}

// The right button opens the menu on release. For the left one the band, the drag and the camera
// movement are ended here, and the exchange of windows comes last.
void CVideoPViewDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton)
    return ShowContextMenu(event->globalPosition().toPoint());
  if (event->button() != Qt::LeftButton)
    return;
  AreaZoomRelease(event->position().toPoint());
  m_leftDown = 0;
  CVideoMngDlg* grid = Grid();
  // A release over another window exchanges the two, once this release has done its work here.
  int swapWith = -1;
  if (m_dragging && grid) {
    unsetCursor();
    swapWith = grid->HitTestWindow(event->globalPosition().toPoint());
  }
  m_dragging = 0;
  if (m_ptzMoving) {
    m_ptzMoving = 0;
    if (CIDevice* parent = Parent())
      parent->SendPTZCommand(0, 0, 0, Number());
  }
  // Only the colour page reads the channel again: a read talks to the device on a thread.
  if (CLeftBottomViewDlg* panel = GetLeftBottomView(); panel && panel->CurrentTab() == 3)
    PostMessage(panel->GetSafeHwnd(), WM_SELECTED_WND_CHANGED);
  SelectChannelNode();
  // A target that is not negative implies a grid, so the pointer needs no further test.
  if (swapWith >= 0 && swapWith != m_index)
    grid->SwapWindows(m_index, swapWith);
}

void CVideoPViewDlg::SelectChannelNode() {
  const CDeviceBase* channel = m_channel.load();
  TQelTree* tree = GetQelTree();
  HTREEITEM node = channel ? channel->GetTreeItem() : nullptr;
  // The node must be in this very tree; one taken out of it has no tree widget and is left alone.
  if (!tree || !node || node->treeWidget() != tree)
    return;
  tree->setCurrentItem(node);
  tree->setFocus(Qt::MouseFocusReason);
}

void CVideoPViewDlg::leaveEvent(QEvent*) {
  // Without this a press could steer by the zone of the last move, though the mouse had left the
  // window since.
  m_hoverZone = -1;
  unsetCursor();
}

// Only the picture area maximises; a double click on the strip just sets the focus.
void CVideoPViewDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  setFocus();
  if (event->button() == Qt::LeftButton &&
      m_surface->geometry().contains(event->position().toPoint()))
    ToggleMaximize();
}

void CVideoPViewDlg::keyPressEvent(QKeyEvent* event) {
  // Escape and Enter never reach the grid or its host.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return event->accept();
  QWidget::keyPressEvent(event);
}

// Draws what the surface does not cover: background, frame, the number of an empty window and the
// title strip. The whole rectangle is filled first, as Qt does not clear this widget.
void CVideoPViewDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  painter.fillRect(rect(), kWindowBackground);
  painter.setPen(QPen(kFrameGrey, 2));
  painter.drawRect(rect().adjusted(1, 1, -1, -1));
  if (!m_channel.load()) {
    // An empty window shows its number, so that the operator can tell where a channel goes.
    const QRect area = rect().adjusted(2, m_titleStrip ? kTitleHeight : 2, -2, -2);
    QFont font(QStringLiteral("Arial"));
    // A fifth of the height, kept between 12 and 48: 150 gives 30, 300 gives 48 and 40 gives 12.
    font.setPixelSize(std::clamp(area.height() / 5, 12, 48));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(SkinPalette::Frame));
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, QString::number(m_index + 1));
  }
  if (!m_titleStrip)
    return;
  const QImage& strip = TitlePicture();
  // The two ends, 5 pixels each, are drawn at that width and the middle is stretched between them,
  // so the picture has to be wider than 10.
  if (!strip.isNull() && strip.width() > 10) {
    const int edge = 5;
    painter.drawImage(QRect(0, 0, edge, kTitleHeight), strip, QRect(0, 0, edge, strip.height()));
    painter.drawImage(QRect(w - edge, 0, edge, kTitleHeight), strip,
                      QRect(strip.width() - edge, 0, edge, strip.height()));
    painter.drawImage(QRect(edge, 0, w - 2 * edge, kTitleHeight), strip,
                      QRect(edge, 0, strip.width() - 2 * edge, strip.height()));
  }
  painter.setFont(TitleFont());
  painter.setPen(Qt::white);
  painter.drawText(TitleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ShownTitle());
  if (!m_rightText.isEmpty())
    painter.drawText(QRect(QPoint(w - 2 - 192, 0), QPoint(w - 2 - 112, kTitleHeight - 1)),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_rightText);
}

// Keeps the title clear of what stands to its right. At width 400 it ends at x 286, before the
// seventh button at 294; with the bit rate on it ends at 201, before the rate's text at 206.
QRect CVideoPViewDlg::TitleRect() const {
  const int titleRight = width() - 2 - (m_bitRate ? 197 : 112);
  return QRect(QPoint(4, 0), QPoint(titleRight, kTitleHeight - 1));
}

QString CVideoPViewDlg::ShownTitle() const {
  if (m_title != m_fullTitle) // scrolling
    return m_title;
  // A wider window of the layout (the last column takes the rest) writes as the narrowest does.
  const CVideoMngDlg* grid = Grid();
  // Room the narrowest window does not have is taken off: a window of 402 beside one of 400 fits
  // its title into 2 pixels less, so both choose by the same width.
  const int narrower = grid ? std::max(0, width() - grid->NarrowestShownWidth()) : 0;
  return FitTitle(m_titleForms, QFontMetrics(TitleFont()), TitleRect().width() - narrower);
}

void CVideoPViewDlg::PublishShownSize() {
  // The devices decode the frames no larger than this and fit them to it.
  if (const auto video = VideoSurface::Find(GetSafeHwnd()))
    video->SetShownSize(m_surface->size() * m_surface->devicePixelRatio(),
                        LiveViewContext().ShowScale != 0);
}

// Draws the newest frame, or black without one. With ShowScale the frame keeps its proportions:
// 1920 by 1080 in an area of 400 by 400 becomes 400 by 225, centred, with black above and below.
void CVideoPViewDlg::PaintSurface(QPainter& painter, const QRect& area) {
  QImage frame;
  if (const auto surface = VideoSurface::Find(GetSafeHwnd()); surface && IsPlaying())
    frame = surface->TakeFrame();
  QRect target = area;
  if (!frame.isNull() && LiveViewContext().ShowScale) {
    target.setSize(frame.size().scaled(area.size(), Qt::KeepAspectRatio));
    target.moveCenter(area.center());
  }
  if (frame.isNull() || target != area)
    painter.fillRect(area, Qt::black);
  if (!frame.isNull()) {
    // A frame decoded at the size shown is copied as it is, not scaled.
    if (frame.size() == target.size() && painter.device()->devicePixelRatio() == 1)
      painter.drawImage(target.topLeft(), frame);
    else
      painter.drawImage(target, frame);
  }
  // In state 2 a caption shows only until there is a frame; in other states it also lies over the
  // last frame.
  if ((frame.isNull() || m_state != 2) && !m_caption.isEmpty())
    PaintStatePlate(painter, area, !frame.isNull());
}

// The state reads at a glance: a frozen last frame is dimmed, and the text stands on a dark plate
// with an amber edge, sized to the window.
void CVideoPViewDlg::PaintStatePlate(QPainter& painter, const QRect& area, bool overFrame) {
  // Saved and restored, so that the font, pen and brush set here do not reach the caller's later
  // drawing.
  painter.save();
  if (overFrame)
    painter.fillRect(area, QColor(0, 0, 0, 150));
  QFont font = painter.font();
  // A fourteenth of the height within 12 and 20: 200 gives 14, 400 gives 20.
  font.setPixelSize(std::clamp(area.height() / 14, 12, 20));
  font.setBold(true);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  QRect plate = metrics.boundingRect(m_caption).adjusted(-14, -7, 14, 7);
  // Keeps a long caption inside the window: in an area 120 wide the plate is at most 112 and the
  // text is cut to 102 with an ellipsis.
  plate.setWidth(std::min(plate.width(), area.width() - 8));
  plate.moveCenter(area.center());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kStateEdge, 2));
  painter.setBrush(QColor(18, 18, 18, 230));
  painter.drawRoundedRect(plate, 6, 6);
  painter.setPen(Qt::white);
  painter.drawText(plate, Qt::AlignCenter | Qt::TextSingleLine,
                   metrics.elidedText(m_caption, Qt::ElideRight, plate.width() - 10));
  painter.restore();
}

// Draws over a frame in the frame's own pixels, called by DrawCallback with WindowsLock held
// shared. It must not change the shown channel, as SetShownChannel wants that lock exclusively.
// Only the first mark that applies is drawn: REC, then the band, then the alarm.
void CVideoPViewDlg::DrawOnFrame(QPainter& painter, int width, int height) {
  auto* channel = dynamic_cast<CIDevice*>(m_channel.load());
  if (channel && channel->IsRecording(0)) {
    QFont font;
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(QRect(QPoint(width - 60, 10), QPoint(width - 20, 40)), Qt::AlignCenter,
                     QStringLiteral("REC"));
    return;
  }
  QRect band;
  {
    std::lock_guard lock(m_bandMutex);
    // Copied so that the mutex is not held while drawing. Scaling example: x 100 on a surface 400
    // wide becomes 480 in a frame 1920 wide.
    band = m_rubberBand;
    // The band was drawn over the surface; the frame may have another size.
    if (m_bandSpace.width() > 0 && m_bandSpace.height() > 0)
      band = QRect(QPoint(band.left() * width / m_bandSpace.width(),
                          band.top() * height / m_bandSpace.height()),
                   QPoint(band.right() * width / m_bandSpace.width(),
                          band.bottom() * height / m_bandSpace.height()));
  }
  // Smaller bands, such as the one left by a plain click, are not drawn; the limit is in frame
  // pixels, after scaling.
  if (band.width() > 7 && band.height() > 7) {
    painter.setPen(QPen(QColor(0, 255, 0), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band);
    return;
  }
  if (!m_alarm.load() || !LiveViewContext().ShowAlarmStatus)
    return;
  // Counts drawn frames, so the blinking follows the frame rate: counts 0 to 9 show nothing, 10 to
  // 19 the red disc, 20 to 29 nothing again.
  const int before = m_blink.fetch_add(1);
  if ((before / 10) % 2 == 1) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    // The first division is a whole one: a width of 1920 gives 5, so the disc starts 60 pixels
    // left of the middle, at 900; a width of 704 gives 1 and starts at 340.
    painter.drawEllipse(width / 2 - (width / 380) * 12, 5, 35, 35);
  }
}

// Searches by rising index and gives the first match apart from this window, or null. With playing
// set, a window still waiting for the channel does not count.
CVideoPViewDlg* CVideoPViewDlg::OtherWindowShowing(const CDeviceBase* channel, bool playing) const {
  CVideoMngDlg* grid = Grid();
  for (int i = 0; grid && i < kPreviewWindows; ++i)
    if (CVideoPViewDlg* other = grid->PreviewWnd(i); other && other != this &&
                                                     other->ShownChannel() == channel &&
                                                     (!playing || other->IsPlaying()))
      return other;
  return nullptr;
}

// Changes the index only if it names this window. If a channel is shown in windows 2 and 5 and its
// index is 5, leaving window 5 sets it to 2, while leaving window 2 changes nothing.
void CVideoPViewDlg::LeaveWndIndex(CDeviceBase* channel) {
  if (channel->GetWndIndex() != m_index)
    return;
  const CVideoPViewDlg* other = OtherWindowShowing(channel, true);
  channel->SetWndIndex(other ? other->Index() : -1);
}

// Changes m_channel and the draw targets under one exclusive lock, so a draw callback never sees
// one without the other. The caller must not hold WindowsLock already, since the mutex is not
// recursive, and the old channel must still exist, because its GlobalID is read here.
void CVideoPViewDlg::SetShownChannel(CDeviceBase* channel) {
  std::unique_lock lock(CVideoMngDlg::WindowsLock());
  CDeviceBase* old = m_channel.exchange(channel);
  auto& targets = DrawTargets();
  if (old && old != channel) {
    const auto found = targets.find(old->GetGlobalID());
    // The entry may belong to a window that showed the channel later; then it stays. If it is this
    // window's, another window with the channel inherits it.
    if (found != targets.end() && found->second == this) {
      targets.erase(found);
      if (CVideoPViewDlg* other = OtherWindowShowing(old, false))
        targets[old->GetGlobalID()] = other;
    }
  }
  if (channel)
    targets[channel->GetGlobalID()] = this;
  // Released before the surface is replaced, so that draw callbacks do not wait for that.
  lock.unlock();
  // The channel that goes takes its pictures along: the next one starts on a black window, not
  // on the last picture of another camera, and a frame still on its way lands where none looks.
  if (old && old != channel)
    ResetSurface();
}

// Called for each frame to be drawn over, with the channel's GlobalID as user. The shared lock is
// held until DrawOnFrame returns, so the window found cannot let its channel go, or finish its
// destructor, in the meantime.
void CVideoPViewDlg::DrawCallback(QPainter* painter, int width, int height, unsigned long user) {
  std::shared_lock lock(CVideoMngDlg::WindowsLock());
  const auto& targets = DrawTargets();
  const auto found = targets.find(user);
  if (!painter)
    return;
  if (found == targets.end() || !GetVideoMngDlg())
    return TraceLostDrawTarget(user);
  found->second->DrawOnFrame(*painter, width, height);
}

// Only writes a trace, and only when the channel still names a window that no longer exists. An
// unknown channel, or one shown nowhere, has index -1 and is passed over.
void CVideoPViewDlg::TraceLostDrawTarget(unsigned long user) {
  TDeviceCache* cache = GetDeviceCache();
  CDeviceBase* channel = cache ? cache->FindByGlobalID(user) : nullptr;
  const int index = channel ? channel->GetWndIndex() : -1;
  if (index == -1)
    return;
  CVideoMngDlg* grid = GetVideoMngDlg();
  CVideoPViewDlg* window = grid ? grid->PreviewWnd(index) : nullptr;
  if (!window || !IsWindow(window->GetSafeHwnd()))
    DebugTrace(u"m_nIndex = %d\n", index);
}
