#include "widgets/MyMessageBox.h"

#include "platform/ThreadHandoff.h"

#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace {

// The template is laid out in dialog units of its font; these are their pixels, below the
// caption strip of the dialog frame.
QRect fromDialogUnits(int x, int y, int w, int h) {
  return QRect(x * 3 / 2, y * 7 / 4 + CFramedDialog::kCaptionHeight, w * 3 / 2, h * 7 / 4);
}

const QSize kClientSize(196 * 3 / 2, 53 * 7 / 4 + CFramedDialog::kCaptionHeight + 6);
constexpr int kGap = 60;

std::mutex noticeMutex;
std::set<QString> noticesPending;

bool onUiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

// The tallest box the screen can show whole.
int screenHeight(const QWidget* box) {
  const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().height() : kClientSize.height();
}

} // namespace

MyMessageBox::MyMessageBox(const QString& text, const QString& caption, int type, QWidget* parent)
    : CFramedDialog(parent), text_(text), caption_(caption), type_(type) {
  OnInitDialog();
}

MyMessageBox::MyMessageBox(QWidget* parent) : MyMessageBox(QString(), QString(), 0, parent) {}

QWidget* MyMessageBox::GetDlgItem(int id) const {
  if (id == kMessageId)
    return message_;
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

void MyMessageBox::OnInitDialog() {
  setFont(QFont("Arial", 9));
  setFixedSize(kClientSize);
  setWindowTitle(caption_);

  message_ = new QLabel(text_, this);
  message_->setGeometry(fromDialogUnits(12, 12, 171, 19));
  message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  message_->setWordWrap(true);

  const struct {
    int id;
    QRect place;
    int textId;
  } buttons[] = {
      {IDOK, fromDialogUnits(30, 35, 49, 12), 10293},
      {IDCANCEL, fromDialogUnits(96, 37, 33, 10), 10294},
      {kNoId, fromDialogUnits(141, 37, 33, 10), 10291},
  };
  for (const auto& b : buttons) {
    auto* button = new QPushButton(GetLanText(b.textId), this);
    button->setGeometry(b.place);
    buttons_[b.id] = button;
  }
  setTexts();
  fitToText();
  buttons_[IDOK]->setDefault(true);
  buttons_[kNoId]->hide();
  connect(buttons_[IDOK], &QPushButton::clicked, this, &MyMessageBox::accept);
  connect(buttons_[IDCANCEL], &QPushButton::clicked, this, &MyMessageBox::reject);
  connect(buttons_[kNoId], &QPushButton::clicked, this, [this] { done(IDNO); });
  layoutButtons();
  buttons_[IDOK]->setFocus();
}

// The texts of the box type; a button wider than its template place where its text needs it.
void MyMessageBox::setTexts() {
  if (type_ == 3 || type_ == 4)
    buttons_[IDOK]->setText(GetLanText(10290));
  if (type_ == 4)
    buttons_[IDCANCEL]->setText(GetLanText(10291));
  for (const auto& [id, button] : buttons_) {
    const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 16;
    if (button->width() < needed)
      button->resize(needed, button->height());
  }
}

// The message area grows downwards to the text's height, the buttons with it, until the box is as
// tall as the screen; a longer text scrolls there.
void MyMessageBox::fitToText() {
  const QRect place = message_->geometry();
  int extra = std::max(0, message_->heightForWidth(place.width()) - place.height());
  const int room = std::max(0, screenHeight(this) - kClientSize.height());
  if (extra > room) {
    extra = room;
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setGeometry(place.adjusted(0, 0, 0, extra));
    scroll->viewport()->setAutoFillBackground(false);
    const int width = place.width() - scroll->verticalScrollBar()->sizeHint().width();
    message_->setFixedSize(width, message_->heightForWidth(width));
    scroll->setWidget(message_);
    message_->setAutoFillBackground(false);
  } else {
    message_->resize(place.width(), place.height() + extra);
  }
  setFixedSize(kClientSize + QSize(0, extra));
  for (const auto& [id, button] : buttons_)
    button->move(button->x(), button->y() + extra);
}

void MyMessageBox::layoutButtons() {
  QPushButton* ok = buttons_[IDOK];
  QPushButton* cancel = buttons_[IDCANCEL];
  QPushButton* no = buttons_[kNoId];
  const int W = width();
  const int w1 = ok->width();
  // The three-button box gives its two right buttons one width.
  const int w2 = type_ == 3 ? std::max(cancel->width(), no->width()) : cancel->width();
  switch (type_) {
  case 0:
    cancel->hide();
    ok->move((W - w1) / 2, ok->y());
    break;
  case 1:
  case 4: {
    // The two answers are one size on one line: the template's smaller Cancel read as a lesser
    // choice and sat two units lower.
    const int w = std::max(w1, w2);
    const int x = (W - 2 * w - kGap) / 2;
    ok->setGeometry(x, ok->y(), w, ok->height());
    cancel->setGeometry(x + w + kGap, ok->y(), w, ok->height());
    break;
  }
  case 3: {
    // Centred by the buttons' own widths, so that the left one stays inside the box.
    const int gap = std::min(kGap, std::max(0, (W - w1 - 2 * w2) / 2));
    const int x = (W - w1 - 2 * w2 - 2 * gap) / 2;
    ok->move(x, ok->y());
    no->setGeometry(x + w1 + gap, ok->y(), w2, ok->height());
    cancel->setGeometry(x + w1 + w2 + 2 * gap, ok->y(), w2, ok->height());
    no->show();
    setTabOrder(ok, no); // Tab walks the buttons from left to right
    setTabOrder(no, cancel);
    break;
  }
  default: break; // both stay where the template puts them
  }
}

int MyMessageBox::Show(const QString& text, const QString& caption, int type) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    qWarning("%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
    return IDCANCEL;
  }
  if (onUiThread()) {
    MyMessageBox box(text, caption, type);
    return box.DoModal();
  }
  // The worker waits on a state of its own; the queued call belongs to the UI thread alone.
  struct Answer {
    std::mutex mutex;
    std::condition_variable given;
    int result = IDCANCEL;
    bool answered = false;
  };
  const auto answer = std::make_shared<Answer>();
  PostToUiThread([answer, text, caption, type] {
    MyMessageBox box(text, caption, type);
    const int result = box.DoModal();
    std::lock_guard lock(answer->mutex);
    answer->result = result;
    answer->answered = true;
    answer->given.notify_all();
  });
  std::unique_lock lock(answer->mutex);
  answer->given.wait(lock, [&] { return answer->answered; });
  return answer->result;
}

void MyMessageBox::Notify(const QString& text, const QString& caption) {
  qWarning("%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return;
  const QString key = caption + u'\n' + text;
  {
    std::lock_guard lock(noticeMutex);
    if (!noticesPending.insert(key).second)
      return;
  }
  PostToUiThread([key, text, caption] {
    DebugTrace(u"Notice: %s\n", QString(caption + ": " + text).replace('\n', " | "));
    auto* box = new MyMessageBox(text, caption, 0);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, [key] {
      std::lock_guard lock(noticeMutex);
      noticesPending.erase(key);
    });
    box->show();
    box->raise();
  });
}

void MyMessageBox::InstallDbErrorBox() {
  SetDbErrorSink([](const QString& message) { Notify(message, GetLanText(10122)); });
}
