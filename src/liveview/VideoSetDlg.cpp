/*
 * Shows four picture settings of the selected channel as sliders and writes them back when they
 * move. A read runs on its own thread, leaves its result in a state shared under a mutex and posts
 * the read's number, and the page then moves its sliders. A moved slider posts a request that
 * sends all four values together. A successful write or reset sends message 2029, which starts a
 * new read, so the sliders end on what the device reports.
 */
#include "liveview/VideoSetDlg.h"

#include "device/DeviceEventText.h"
#include "device/DeviceTypes.h"
#include "device/IDevice.h"
#include "device/TreeContext.h"
#include "device/VornDevice.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "liveview/PtzTarget.h"
#include "platform/Thread.h"
#include "widgets/BitmapSlider.h"
#include "widgets/ControlWindow.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PngButton.h"
#include "widgets/ShowStaic.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinPalette.h"
#include "widgets/WidgetMessages.h"

#include <QKeyEvent>
#include <QPainter>

#include <cstring>

namespace {

// From the reader to the page: wParam the number of the read.
constexpr UINT WM_COLOUR_READ = 0x0400 + CVideoSetDlg::IDD;

// One index ties image, tip, slider, range and value together: light, contrast, saturation, hue.
constexpr const char* kImages[] = {"Video_LightStatic.png", "Video_ConstrastStatic.png",
                                   "Video_SaturationStatic.png", "Video_HueStatic.png"};
constexpr int kVideoSetTips[] = {10164, 10165, 10166, 10167};

// Copies the bytes because the offset need not suit an int's alignment. The caller keeps offset +
// 4 within the record.
int ReadInt(const unsigned char* record, int offset) {
  std::int32_t value = 0;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

} // namespace

// Reads up to byte 39, so the record must hold at least 40 bytes.
COLOUR_RANGES ColourRangesFromRecord(const unsigned char* record) {
  // Offsets of the minimum in the order of the sliders; the maximum follows it.
  constexpr int kOffsets[] = {8, 32, 24, 16};
  COLOUR_RANGES ranges;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const int low = ReadInt(record, kOffsets[i]);
    const int high = ReadInt(record, kOffsets[i] + 4);
    // A pair of 10 and 200 is kept; 0 and 0, as in a zeroed record, fails low < high and becomes 0
    // to 255.
    const bool sound = low >= 0 && high <= 255 && low < high;
    ranges[i] = sound ? std::pair{low, high} : std::pair{0, 255};
  }
  return ranges;
}

CVideoSetDlg::CVideoSetDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CVideoSetDlg"));
  for (size_t i = 0; i < m_sliders.size(); ++i) {
    auto* image = new CShowStaic(this);
    image->SetImage(Skin::MainPath(QLatin1String(kImages[i])), FALSE, FALSE, 0);
    image->setToolTip(GetLanText(kVideoSetTips[i]));
    SetDlgCtrlID(image, kImageIds[i]);
    m_images[i] = image;
    auto* slider = new CBitmapSlider(this);
    SetDlgCtrlID(slider, kSliderIds[i]);
    slider->setObjectName(QString::number(kSliderIds[i]));
    slider->SetBitmapChannel(Skin::MainPath(QStringLiteral("ColorSlider.bmp")));
    slider->SetBitmapThumb(Skin::MainPath(QStringLiteral("colorThumb.bmp")), {}, {}, TRUE,
                           RGB(255, 0, 255));
    slider->SetRange(0, 255);
    slider->SetPageSize(1);
    slider->SetPos(kStartValue);
    // The filter keeps some keys pressed on a slider from going further.
    slider->installEventFilter(this);
    m_sliders[i] = slider;
  }
  m_default = new CPngButton(this);
  m_default->setObjectName(QString::number(kDefaultId));
  m_default->SetImage(Skin::MainPath(QStringLiteral("button2.png")), FALSE);
  m_default->SetCaption(0, 0, 0, GetLanText(10143), RGB(255, 255, 255), 13, 0);
  connect(m_default, &QAbstractButton::clicked, this, &CVideoSetDlg::RestoreDefaults);
  UpdateTips();
}

// Waits on running, not pending: a result whose message is no longer taken stays pending, while
// running falls whenever a thread ends. A device call under way therefore delays the destruction.
CVideoSetDlg::~CVideoSetDlg() {
  DetachMessages();
  std::unique_lock lock(m_read->mutex);
  m_read->finished.wait(lock, [&] { return m_read->running == 0; });
}

int CVideoSetDlg::ReadsPending() const {
  std::lock_guard lock(m_read->mutex);
  return m_read->pending;
}

// Returns 1 when a read was started, not when it succeeded; the values arrive later through
// TakeRead.
int CVideoSetDlg::ReRead() {
  m_valuesRead = 0;
  const PTZ_TARGET target = SelectedPtzTarget();
  if (!target || target.parent->GetConnectState(target.number) != CONNECT_OK)
    return 0;
  int number = 0;
  {
    std::lock_guard lock(m_read->mutex);
    // The newest number wins: if read 4 ends after read 5 was started, it finds latest at 5 and
    // drops its result.
    number = ++m_read->latest;
    ++m_read->pending;
    ++m_read->running;
  }
  const bool vorn = target.parent->GetDevType() == DEVTYPE_VORN;
  // The thread works on copies and never touches the page itself, only the shared state and the
  // window handle.
  StartProgramThread("colour reader", [read = m_read, target, number, vorn, hwnd = GetSafeHwnd()] {
    // Counts the thread out on every return. Declared before the inner locks, it is destroyed
    // after them and can take the same mutex without a deadlock.
    struct FINISH {
      READ& read;
      ~FINISH() {
        std::lock_guard lock(read.mutex);
        --read.running;
        read.finished.notify_all();
      }
    } finish{*read};
    unsigned char record[80] = {};
    const bool ranged = vorn && CVornDevice::GetShowParamSupport(record);
    BYTE b = 0, c = 0, s = 0, h = 0;
    const bool ok = target.parent->GetShowParam(b, c, s, h, target.number) != 0;
    {
      std::lock_guard lock(read->mutex);
      // The count drops and rises again under one lock, so ReadsPending sees no gap between the
      // finished read and its message.
      --read->pending;
      if (number != read->latest)
        return; // a later read answers for the page
      read->ok = ok;
      read->ranged = ranged;
      if (ranged)
        read->ranges = ColourRangesFromRecord(record);
      read->values = {b, c, s, h};
      ++read->pending; // until the page took it
    }
    // Without a message no TakeRead will follow, so the count is given back here.
    if (!PostMessage(hwnd, WM_COLOUR_READ, WPARAM(number))) {
      std::lock_guard lock(read->mutex);
      --read->pending;
    }
  }).detach();
  return 1;
}

void CVideoSetDlg::TakeRead(int number) {
  std::lock_guard lock(m_read->mutex);
  --m_read->pending;
  // Checked again because another read may have started while the message was waiting.
  if (number != m_read->latest)
    return;
  const READ& r = *m_read;
  for (size_t i = 0; i < m_sliders.size(); ++i) {
    // The range goes first, so that the position is set within the new limits.
    if (r.ranged)
      m_sliders[i]->SetRange(r.ranges[i].first, r.ranges[i].second);
    m_sliders[i]->SetPos(r.ok ? r.values[i] : kFailedValue);
  }
  m_valuesRead = r.ok ? 1 : 0;
  if (r.ok)
    DebugTrace(u"获取颜色参数成功 Light = %d Constrast = %d saturation = %d Hue = %d\n",
               r.values[0], r.values[1], r.values[2], r.values[3]);
  else
    DebugTrace(u"获取颜色参数失败\n");
  UpdateTips();
}

// Returns 1 once the write is handed over; its success is known only in the callback.
int CVideoSetDlg::Apply() {
  const PTZ_TARGET target = SelectedPtzTarget();
  if (!target || target.parent->GetConnectState(target.number) != CONNECT_OK)
    return 0;
  if (!TreeContext().HasRight(kRightColour)) {
    MyMessageBox::Show(GetLanText(10616), GetLanText(10292));
    return 0;
  }
  CIDevice* parent = target.parent;
  // This device type gets no write: the refusal is logged and shown instead.
  if (parent->GetDevType() == DEVTYPE_TOPSEE) {
    QString text;
    COperationTable::Global().GetText(60116, text);
    const QString detail = DeviceEventText(text, target.channel->GetDeviceName(),
                                           parent->GetHostName(), int(parent->GetRTSPPort()));
    if (const auto& write = TreeContext().WriteLog)
      write(detail, 6, 60007);
    if (const auto& show = TreeContext().ShowInfo)
      show(detail, QString());
    return 0;
  }
  // Copied now, so later slider moves don't alter the call under way.
  std::array<BYTE, 4> v{};
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = BYTE(m_sliders[i]->GetPos());
  PostPtzCall<int>(
      this, target,
      [target, v] { return target.parent->SetShowParam(v[0], v[1], v[2], v[3], 0, target.number); },
      [this, v](const int& done) {
        if (!done) {
          DebugTrace(u"设置颜色参数失败\n");
          return;
        }
        DebugTrace(
            u"Set VedioParam Success Light = %d  nContrast = %d nSaturation = %d Hue = %d\n\n",
            v[0], v[1], v[2], v[3]);
        SendMessage(GetSafeHwnd(), 2029);
      });
  return 1;
}

void CVideoSetDlg::RestoreDefaults() {
  const PTZ_TARGET target = SelectedPtzTarget();
  if (!target)
    return;
  if (!TreeContext().HasRight(kRightColour)) {
    MyMessageBox::Show(GetLanText(10616), GetLanText(10292));
    return;
  }
  // The fifth argument is 1 here and 0 in Apply, which sends real values. The sliders move only
  // after the re-read.
  PostPtzCall<int>(
      this, target, [target] { return target.parent->SetShowParam(0, 0, 0, 0, 1, target.number); },
      [this](const int& done) {
        if (!done)
          return;
        DebugTrace(u"Set VedioParam success\n");
        SendMessage(GetSafeHwnd(), 2029);
      });
}

LRESULT CVideoSetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case 2029: return ReRead();
  case WM_APPLY_VIDEO_PARAM: return Apply();
  case WM_COLOUR_READ: TakeRead(int(wParam)); return 0;
  case WM_BITMAPSLIDER_MOVED:
    UpdateTips();
    // Posted rather than called, so the slider's notification returns before the write begins.
    PostMessage(GetSafeHwnd(), WM_APPLY_VIDEO_PARAM);
    return 0;
  default: return 0;
  }
}

void CVideoSetDlg::UpdateTips() {
  for (CBitmapSlider* slider : m_sliders)
    slider->setToolTip(QString::number(slider->GetPos()).left(3));
}

// Rows are 35 pixels apart, with tops at 15, 50, 85 and 120; the button follows at 155.
void CVideoSetDlg::resizeEvent(QResizeEvent*) {
  for (size_t r = 0; r < m_sliders.size(); ++r) {
    const int top = 15 + 35 * int(r);
    m_images[r]->setGeometry(10, top, 20, 20);
    m_sliders[r]->setGeometry(40, top, 212, 20);
  }
  // At its picture's height: a lower button cuts the picture off at the bottom.
  m_default->setGeometry(40, 155, 100, m_default->ImageSize().height());
}

void CVideoSetDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(SkinPalette::Window));
}

// Each showing reads anew, since the selected channel may have changed meanwhile.
void CVideoSetDlg::showEvent(QShowEvent*) { ReRead(); }

// Returning true ends Escape, Return and Enter here; an unhandled key would otherwise pass on to
// the parent widget.
bool CVideoSetDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
      return true;
  }
  return QWidget::eventFilter(watched, event);
}
