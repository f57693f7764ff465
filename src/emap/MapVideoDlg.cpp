/*
 * Shows the live video of one channel in a small movable window over the map. Play copies the
 * channel's identity into the window's own video object and has the parent device stream to the
 * handle of the inner surface; Stop undoes this using only what that object holds. A new frame
 * makes the video surface call back, which posts a message, which requests a repaint, which takes
 * the frame and draws it. Closing only reports to the owner's hook and hides the window, so the
 * same window can play again.
 */
#include "emap/MapVideoDlg.h"
#include "emap/WindowScroller.h"

#include "adapters/VideoSurface.h"
#include "device/tree/QelTree.h"
#include "platform/WindowMessages.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QToolButton>

// The video static: a window handle of its own to which the adapters render the frames.
class CMapVideoDlg::Surface : public QWidget, public MessageTarget {
public:
  explicit Surface(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("c1002"));
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    video_ = std::make_shared<::VideoSurface>();
    // The callback only posts a message; the repaint is requested later, in WindowProc. It is set
    // before Attach ties the surface to the handle.
    video_->SetUpdateCallback([this] { PostMessage(GetSafeHwnd(), kFrameMessage); });
    ::VideoSurface::Attach(GetSafeHwnd(), video_);
  }
  // The video surface leaves the handle first, then message delivery ends, both while the object
  // is still a Surface and not just its bases.
  ~Surface() override {
    ::VideoSurface::Detach(GetSafeHwnd());
    DetachMessages();
  }
  LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
    if (message == kFrameMessage)
      update();
    return 0;
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // The frame is stretched to the full rectangle without keeping its proportions. When there is
    // none, the black fill stays.
    const QImage frame = video_->TakeFrame();
    if (!frame.isNull())
      painter.drawImage(rect(), frame);
  }
  void resizeEvent(QResizeEvent*) override { video_->SetShownSize(size()); }

private:
  static constexpr UINT kFrameMessage = 0x0400 + 1;
  std::shared_ptr<::VideoSurface> video_;
};

CMapVideoDlg::CMapVideoDlg(QWidget* parent)
    : QDialog(parent), m_surface(new Surface(this)), m_closeBox(new QToolButton(this)),
      m_grip(new QSizeGrip(this)), m_video(MakeChannelObject(DEVTYPE_VORN, nullptr, true)) {
  setObjectName(QStringLiteral("CMapVideoDlg"));
  setWindowFlags(Qt::Widget); // a window inside the panel, over the map
  auto* closeBox = static_cast<QToolButton*>(m_closeBox);
  closeBox->setText(QStringLiteral("\u2715"));
  closeBox->setAutoRaise(true);
  closeBox->setStyleSheet(QStringLiteral("color: white; border: none;"));
  connect(closeBox, &QToolButton::clicked, this, [this] { close(); });
  setMinimumSize(120, 90 + kCaptionHeight);
  resize(kTemplateSize);
  m_video->SetMapVieoWndIndex(-1);
}

// A scroller open over the window steers the video object: it ends (stopping a move) while the
// object is still there.
CMapVideoDlg::~CMapVideoDlg() { qDeleteAll(findChildren<CWindowScroller*>()); }

QWidget* CMapVideoDlg::VideoStatic() const { return m_surface; }

HWND CMapVideoDlg::VideoHwnd() const { return m_surface->GetSafeHwnd(); }

// Returns 0 with nothing changed when the channel is null, is no CIDevice or has no parent device.
// Play does not itself leave an earlier stream, so a window in use needs Stop first.
int CMapVideoDlg::Play(CDeviceBase* channel, int index) {
  auto* typed = dynamic_cast<CIDevice*>(channel);
  CIDevice* parent = typed ? typed->GetParentDevice() : nullptr;
  if (!parent || !m_video)
    return 0;
  m_video->SetParentDevice(parent);
  m_video->SetProtocolType(channel->GetProtocolType());
  m_video->SetChannelNumber(channel->GetChannelNumber());
  m_video->SetDeviceGuid(channel->GetDeviceGuid());
  m_video->SetDeviceName(channel->GetDeviceName());
  // The stream is the parent's: the video object's own number names the channel there.
  parent->StartLiveView(VideoHwnd(), long(channel->GetChannelNumber()));
  m_video->SetMapPlay(1);
  m_video->SetMapVieoWndIndex(index);
  m_inUse = TRUE;
  setWindowTitle(QStringLiteral("%1 %2").arg(parent->GetDeviceName(), m_video->GetDeviceName()));
  update();
  show();
  raise();
  return 1;
}

// The stream has to be left before the parent is cleared, with the same handle and channel number
// that Play used. On an idle window the parent is null and that step is skipped.
void CMapVideoDlg::Stop() {
  CIDevice* parent = m_video ? m_video->GetParentDevice() : nullptr;
  if (parent)
    parent->LeaveLiveView(VideoHwnd(), long(m_video->GetChannelNumber()));
  if (m_video) {
    m_video->SetMapPlay(0);
    m_video->SetMapVieoWndIndex(-1);
    m_video->SetDeviceGuid(QString());
    m_video->SetParentDevice(nullptr);
  }
  setWindowTitle(QString());
  update();
  hide();
  m_inUse = FALSE;
  m_surface->update();
}

// The surface keeps one pixel free on each side for the border drawn in paintEvent: a 320 x 240
// window gives it a width of 318. The grip overlaps the surface's corner and must be raised to
// stay reachable.
void CMapVideoDlg::resizeEvent(QResizeEvent*) {
  const QRect client = rect().adjusted(0, kCaptionHeight, 0, 0);
  m_surface->setGeometry(client.adjusted(1, 1, -1, -1));
  m_closeBox->setGeometry(width() - kCaptionHeight, 0, kCaptionHeight, kCaptionHeight);
  m_grip->setGeometry(width() - 14, height() - 14, 14, 14);
  m_grip->raise();
}

void CMapVideoDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(40, 40, 48));
  const QRect caption(0, 0, width(), kCaptionHeight);
  painter.fillRect(caption, QColor(69, 106, 187));
  painter.setPen(Qt::white);
  // The title is cut short before the close box, which covers the last kCaptionHeight pixels of
  // the caption.
  painter.drawText(caption.adjusted(6, 0, -kCaptionHeight, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight,
                                                    caption.width() - kCaptionHeight - 8));
  painter.setPen(QColor(20, 30, 60));
  // drawRect paints one pixel beyond the given width and height, so without the -1 the right and
  // bottom lines would fall outside.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// A negative grab means no drag. The new corner is the cursor in parent coordinates minus the
// grabbed point. Sideways the whole window stays inside: 320 wide in a parent of 800, x runs from
// 0 to 480. Downwards only the caption has to stay in reach. The inner max keeps the upper limit
// from falling below 0, which std::clamp does not allow.
void CMapVideoDlg::mouseMoveEvent(QMouseEvent* event) {
  if (m_moveGrab.x() < 0 || !parentWidget())
    return QDialog::mouseMoveEvent(event);
  const QRect room = parentWidget()->rect();
  QPoint to = mapToParent(event->position().toPoint()) - m_moveGrab;
  to.setX(std::clamp(to.x(), 0, std::max(0, room.width() - width())));
  to.setY(std::clamp(to.y(), 0, std::max(0, room.height() - kCaptionHeight)));
  move(to);
}

void CMapVideoDlg::mouseReleaseEvent(QMouseEvent* event) {
  m_moveGrab = QPoint(-1, -1);
  QDialog::mouseReleaseEvent(event);
}

// The event is ignored so that Qt does not close the window; it is only hidden. m_onStop runs
// while the video object still has its parent and channel number, which Stop needs to leave the
// stream.
void CMapVideoDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (!m_video || !m_inUse)
    return hide();
  if (m_onStop)
    m_onStop(m_video.get());
  m_inUse = FALSE;
  hide();
}

// QDialog would reject on Escape and press a default button on Return; these keys must not end the
// video.
void CMapVideoDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return event->accept();
  QDialog::keyPressEvent(event);
}

// Presses on the video arrive here too, since Surface does not handle them and Qt passes them to
// the parent. Only a left press in the caption starts a move, and the point is kept in window
// coordinates for mouseMoveEvent.
void CMapVideoDlg::mousePressEvent(QMouseEvent* event) {
  raise();
  if (m_onMiddle && event->button() == Qt::MiddleButton)
    m_onMiddle(this);
  if (event->button() == Qt::LeftButton && event->position().y() < kCaptionHeight)
    m_moveGrab = event->position().toPoint();
  QDialog::mousePressEvent(event);
}
