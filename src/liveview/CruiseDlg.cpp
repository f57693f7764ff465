/*
 * Shows the cruise paths of the selected window's camera and edits their points through two nested
 * modal dialogs. The page holds the one copy of the cruise information, m_info, which the path
 * editor lists through CCruiseDlg::Current(). Camera calls are posted with PostPtzCall and their
 * answers handled in callbacks, so a click returns before the camera has replied. A change to a
 * point is followed by a new read of the whole information, and the list is filled from that
 * answer instead of being edited in place. OnInitDialog has to run before the page's other
 * methods, as it creates the controls they use.
 */
#include "liveview/CruiseDlg.h"

#include "foundation/LanTable.h"
#include "liveview/PreviewMenu.h"
#include "liveview/PtzTarget.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"
#include "widgets/SortListCtrl.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

CCruiseDlg* g_cruiseDlg = nullptr;

QString PathName(int path) {
  return GetLanText(10139) + QStringLiteral("%1").arg(path + 1, 2, 10, QLatin1Char('0'));
}

} // namespace

// "1,200" gives 1200; an empty text or "12s" gives 0, which lies below kCruiseDwellMin, so the
// point editor refuses it like any other value out of range.
int ParseCruiseDwell(const QString& text) {
  QString digits = text;
  digits.remove(QLatin1Char(','));
  bool ok = false;
  const int value = digits.trimmed().toInt(&ok);
  return ok ? value : 0;
}

// ----- the cruise page

CCruiseDlg::CCruiseDlg(QWidget* parent)
    : QWidget(parent), m_background(Skin::MainPath(QStringLiteral("bg.png"))) {
  setObjectName(QStringLiteral("CCruiseDlg"));
  g_cruiseDlg = this;
}

CCruiseDlg::~CCruiseDlg() {
  DetachMessages();
  // Cleared only when it still points here: a page created later has already put itself in, and
  // must stay reachable.
  if (g_cruiseDlg == this)
    g_cruiseDlg = nullptr;
}

CCruiseDlg* CCruiseDlg::Current() { return g_cruiseDlg; }

BOOL CCruiseDlg::OnInitDialog() {
  m_list = new CSortListCtrl(this);
  m_list->setObjectName(QStringLiteral("CruiseList"));
  StylePtzPageList(m_list);
  m_list->SetHeadings(GetLanText(10096) + QStringLiteral(",45;") + GetLanText(10093) +
                      QStringLiteral(",210"));
  // The rows are fixed and in path order, so a row index is the path index sent to the camera; row
  // 0 reads "01".
  for (int p = 0; p < kCruisePathCount; ++p) {
    const int row = m_list->InsertItem(p, QStringLiteral("%1").arg(p + 1, 2, 10, QLatin1Char('0')));
    m_list->SetItemText(row, 1, PathName(p));
  }
  m_call = new QPushButton(GetLanText(10339), this);
  m_stop = new QPushButton(GetLanText(10340), this);
  m_set = new QPushButton(GetLanText(10341), this);
  connect(m_call, &QPushButton::clicked, this, &CCruiseDlg::OnCall);
  connect(m_stop, &QPushButton::clicked, this, &CCruiseDlg::OnStop);
  connect(m_set, &QPushButton::clicked, this, &CCruiseDlg::OnSet);
  connect(m_list, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { m_row = m_list->indexOfTopLevelItem(item); });
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    m_row = m_list->indexOfTopLevelItem(item);
    OnSet();
  });
  // The mouse events of a tree widget go to its viewport, so the filter has to sit there and not
  // on the list.
  m_list->viewport()->installEventFilter(this);
  // Comes last, since the answer enables or disables the buttons made above.
  LoadCruiseInfo();
  return TRUE;
}

// The row under the pointer becomes the current row, also for a later call or stop; a click below
// the rows sets it to -1 and shows no menu.
void CCruiseDlg::ShowMenu(QPoint at) {
  QTreeWidgetItem* item = m_list->itemAt(at);
  m_row = item ? m_list->indexOfTopLevelItem(item) : -1;
  if (m_row < 0)
    return;
  MenuItemData edit(GetLanText(10140), kMenuItemNormal);
  CMyMenu menu(FittingMenuWidth(100, {edit.text}), 25);
  menu.AppendMenu(MF_OWNERDRAW, kCommandSet, &edit);
  const QPoint screen = m_list->viewport()->mapToGlobal(at);
  // TPM_RETURNCMD makes the menu return the chosen command instead of posting it, so it is handed
  // to WindowProc here; 0 means that nothing was chosen.
  if (const UINT chosen = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                              screen.x(), screen.y()))
    WindowProc(chosen, 0, 0);
}

bool CCruiseDlg::eventFilter(QObject* watched, QEvent* event) {
  if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
    if (auto* mouse = static_cast<QMouseEvent*>(event); mouse->button() == Qt::RightButton) {
      ShowMenu(mouse->position().toPoint());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

LRESULT CCruiseDlg::WindowProc(UINT message, WPARAM, LPARAM) {
  // 2029 (another window selected) changes nothing here: the page reads the camera when shown.
  if (message == kCommandSet)
    OnSet();
  return 0;
}

QPushButton* CCruiseDlg::Button(int id) const {
  return id == kCallId ? m_call : id == kStopId ? m_stop : id == kSetId ? m_set : nullptr;
}

// Without a target the old information is cleared at once and then() is not run, so a caller that
// needs it must act on the false result, as ReloadPoints does.
bool CCruiseDlg::LoadCruiseInfo(std::function<void()> then) {
  const PTZ_TARGET target = SelectedPtzTarget();
  if (!target) {
    m_info = CRUISE_INFO{};
    return false;
  }
  ++m_infoReads;
  PostPtzCall<CRUISE_INFO>(
      this, target,
      [target] {
        // A copy is returned from the call, and m_info is left to the callback. A path of -1
        // carries the failure, as a path read from the block is a byte and never negative.
        CRUISE_INFO info;
        if (!ReadCruiseInfo(target, &info))
          info.path = -1; // not read
        return info;
      },
      [this, then = std::move(then)](const CRUISE_INFO& read) {
        --m_infoReads;
        m_info = read.path < 0 ? CRUISE_INFO{} : read;
        // After a failed read the buttons keep their state, but the information is empty and
        // then() still runs, so an open editor shows an empty list.
        if (read.path >= 0) {
          m_call->setEnabled(!m_info.cruising);
          m_stop->setEnabled(m_info.cruising);
        }
        if (then)
          then();
      });
  return true;
}

// Starts or stops the path of the current row. The row is taken now and captured by value, so a
// click made while the call is waiting does not change which path is meant.
void CCruiseDlg::Send(int command) {
  const PTZ_TARGET target = SelectedPtzTarget();
  if (!target)
    return;
  // No row clicked yet: the first path, where the camera would take -1 as an unknown path.
  const int path = std::max(m_row, 0);
  PostPtzCall<int>(
      this, target, [target, command, path] { return SendCruiseCommand(target, command, path); },
      [this, command](const int& result) {
        // 0 is success. On any other result the buttons stay as they were, so the user can try
        // again.
        if (result != 0)
          return;
        m_call->setEnabled(command != kCruiseStart);
        m_stop->setEnabled(command == kCruiseStart);
      });
}

void CCruiseDlg::OnCall() { Send(kCruiseStart); }
void CCruiseDlg::OnStop() { Send(kCruiseStop); }

void CCruiseDlg::OnSet() {
  CDlgCruiseSet editor(this);
  // Takes the list's selection, not m_row, which a right click beside the rows sets to -1.
  const int selected = m_list->GetNextSelectedItem();
  editor.m_path = selected < 0 ? 0 : selected;
  editor.DoModal();
}

void CCruiseDlg::resizeEvent(QResizeEvent*) {
  // A resize can come before OnInitDialog has created the list and buttons.
  if (!m_list)
    return;
  const int cx = width(), cy = height();
  m_list->setGeometry(1, 3, cx - 3, cy - 38);
  m_call->setGeometry(5, cy - 30, 80, 23);
  m_stop->setGeometry(95, cy - 30, 80, 23);
  m_set->setGeometry(185, cy - 30, 80, 23);
}

void CCruiseDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(69, 106, 187));
  if (!m_background.isNull())
    painter.drawImage(rect(), m_background);
}

// ----- the path editor

CDlgCruiseSet::CDlgCruiseSet(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("CDlgCruiseSet"));
  setWindowTitle(GetLanText(10140));
  resize(380, 330);
  const QRect area = ClientArea();
  auto* label = new QLabel(GetLanText(10093), this);
  label->setGeometry(area.left() + 10, area.top() + 10, 90, 24);
  m_combo = new QComboBox(this);
  m_combo->setGeometry(area.left() + 100, area.top() + 10, 150, 24);
  m_list = new CSortListCtrl(this);
  m_list->setObjectName(QStringLiteral("PointList"));
  m_list->SetTextColor(RGB(0, 0, 255));
  m_list->setGeometry(area.left() + 10, area.top() + 44, area.width() - 20, area.height() - 94);
  m_list->SetHeadings(GetLanText(10141));
  const int y = area.bottom() - 38;
  // One table gives each button its id, text and handler; they are placed 115 pixels apart, 100
  // wide with a gap of 15.
  const struct {
    int id, text;
    void (CDlgCruiseSet::*handler)();
  } buttons[] = {{kAddId, 10421, &CDlgCruiseSet::OnAdd},
                 {kDeleteId, 10422, &CDlgCruiseSet::OnDelete},
                 {kChangeId, 10423, &CDlgCruiseSet::OnChange}};
  int x = area.left() + 10;
  for (const auto& b : buttons) {
    auto* button = new QPushButton(GetLanText(b.text), this);
    button->setObjectName(QStringLiteral("Button%1").arg(b.id));
    button->setGeometry(x, y, 100, 26);
    connect(button, &QPushButton::clicked, this, b.handler);
    x += 115;
  }
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CDlgCruiseSet::OnChange);
}

// The opener sets m_path first. The combo is filled and set before its signal is connected: the
// first addItem moves the index from -1 to 0, which would otherwise overwrite a path of 3 with 0.
int CDlgCruiseSet::DoModal() {
  for (int p = 0; p < kCruisePathCount; ++p)
    m_combo->addItem(PathName(p));
  m_combo->setCurrentIndex(m_path);
  ListPoints();
  connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index == m_path || index < 0)
      return;
    m_path = index;
    ListPoints();
  });
  // exec() blocks, so the hook is queued and runs once the dialog's own event loop turns.
  if (CCruiseDlg::s_onEditorShown)
    QTimer::singleShot(0, this, [this] { CCruiseDlg::s_onEditorShown(*this); });
  return exec();
}

// Lists from the page's last read without asking the camera; without a page, or with a path
// outside 0 to 4, the list just ends up empty.
void CDlgCruiseSet::ListPoints() {
  m_list->DeleteAllItems();
  const CCruiseDlg* page = CCruiseDlg::Current();
  if (!page || m_path < 0 || m_path >= kCruisePathCount)
    return;
  for (const CRUISE_POINT& point : page->Info().paths[size_t(m_path)]) {
    if (point.Empty())
      continue;
    const int row = m_list->InsertItem(m_list->GetItemCount(), QString::number(point.preset));
    m_list->SetItemText(row, 1, QString::number(point.dwell));
    m_list->SetItemText(row, 2, QString::number(point.speed));
  }
}

void CDlgCruiseSet::OnAdd() {
  CCruiseAdd add(this);
  add.DoModal();
}

// The list shows values counted from 1 and the point editor takes indexes from 0: preset 5 goes in
// as 4. Without a selected row there is nothing to change.
void CDlgCruiseSet::OnChange() {
  const int row = m_list->GetNextSelectedItem();
  if (row < 0)
    return;
  CCruiseAdd add(this);
  add.m_change = 1;
  add.m_preset = m_list->GetItemText(row, 0).toInt() - 1;
  add.m_time = m_list->GetItemText(row, 1).toInt();
  add.m_speed = m_list->GetItemText(row, 2).toInt() - 1;
  add.DoModal();
}

void CDlgCruiseSet::OnDelete() {
  const int row = m_list->GetNextSelectedItem();
  if (row < 0)
    return;
  const PTZ_TARGET target = SelectedPtzTarget();
  if (target) {
    // Copied, because the combo can change m_path before the posted call runs.
    const int path = m_path;
    PostPtzCall<int>(this, target, [target, path, row] {
      return SendCruiseCommand(target, kCruiseDeletePoint, path, row);
    });
  }
  ReloadPoints();
}

// Lists the points when the answer arrives, or at once when there is no page or no target. The
// QPointer covers an editor closed before the camera answers, as the callback belongs to the page,
// which outlives it.
void CDlgCruiseSet::ReloadPoints() {
  CCruiseDlg* page = CCruiseDlg::Current();
  // The read goes after the change on the device's thread, so it reads the change.
  if (!page || !page->LoadCruiseInfo([editor = QPointer(this)] {
        if (editor)
          editor->ListPoints();
      }))
    ListPoints();
}

// ----- the point editor

CCruiseAdd::CCruiseAdd(CDlgCruiseSet* owner) : CFramedDialog(owner), m_owner(owner) {
  setObjectName(QStringLiteral("CCruiseAdd"));
  setWindowTitle(GetLanText(10140));
  resize(300, 210);
  const QRect area = ClientArea();
  const struct { int text; } labels[] = {{10969}, {11266}, {11267}};
  m_presetCombo = new QComboBox(this);
  m_speedCombo = new QComboBox(this);
  m_timeEdit = new QLineEdit(this);
  // In the order of the labels: preset, speed, time. The shared index puts each field beside its
  // label, 36 pixels below the one before.
  QWidget* fields[] = {m_presetCombo, m_speedCombo, m_timeEdit};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(GetLanText(labels[i].text), this);
    label->setGeometry(area.left() + 12, area.top() + 12 + 36 * i, 110, 26);
    fields[i]->setGeometry(area.left() + 130, area.top() + 12 + 36 * i, 140, 26);
  }
  auto* ok = new QPushButton(GetLanText(10293), this);
  ok->setObjectName(QStringLiteral("OkButton"));
  ok->setGeometry(area.left() + (area.width() - 100) / 2, area.bottom() - 38, 100, 26);
  connect(ok, &QPushButton::clicked, this, &CCruiseAdd::OnBnClickedOk);
}

// Each item carries its real value as data, so index 4 gives preset 5 back in OnBnClickedOk. The
// clamps keep the first item chosen when the listed value was 0 and the index came in as -1.
int CCruiseAdd::DoModal() {
  for (int p = 1; p <= 255; ++p)
    m_presetCombo->addItem(QString::number(p), p);
  m_presetCombo->setCurrentIndex(std::clamp(m_preset, 0, 254));
  for (int s = 1; s <= 7; ++s)
    m_speedCombo->addItem(QString::number(s), s);
  m_speedCombo->setCurrentIndex(std::clamp(m_speed, 0, 6));
  m_timeEdit->setText(QString::number(m_time));
  if (CDlgCruiseSet::s_onPointEditorShown)
    QTimer::singleShot(0, this, [this] { CDlgCruiseSet::s_onPointEditorShown(*this); });
  return exec();
}

// Checks the time, sends the point as an addition or a change, and closes. A time out of range, or
// a change with no row selected in the path editor, leaves the dialog open and sends nothing.
void CCruiseAdd::OnBnClickedOk() {
  const int time = ParseCruiseDwell(m_timeEdit->text());
  if (time < kCruiseDwellMin || time > kCruiseDwellMax) {
    MyMessageBox::Show(QStringLiteral("Cruise Time Error: 1-3600 "), QString());
    return;
  }
  m_time = time;
  if (!m_owner)
    return accept();
  const int preset = m_presetCombo->currentData().toInt();
  const int speed = m_speedCombo->currentData().toInt();
  const PTZ_TARGET target = SelectedPtzTarget();
  // With no camera to send to, the dialog still closes with OK.
  if (!target) {
    m_change = 0;
    return accept();
  }
  // An added point goes with the fixed position 33; a changed one takes the row selected in the
  // path editor instead.
  int position = 33, command = kCruiseAddPoint;
  if (m_change) {
    position = m_owner->List()->GetNextSelectedItem();
    if (position < 0)
      return;
    command = kCruiseChangePoint;
  }
  const int path = m_owner->m_path;
  // Posted for the path editor, not for this dialog, which is a local variable of OnAdd or
  // OnChange and gone soon after accept().
  PostPtzCall<int>(m_owner, target, [target, command, path, position, preset, time, speed] {
    return SendCruiseCommand(target, command, path, position, preset, time, speed);
  });
  // Must follow the post above, so that the read is queued behind the change.
  m_owner->ReloadPoints();
  m_change = 0;
  accept();
}
