/*
 * Runs the preset page and its small name editor. The call, store and delete buttons and a double
 * click take their number from the edit field and pass SendPreset's range check, while the menu's
 * store command takes it from the current row; both ways meet in SendPresetNumber, which posts the
 * command to the selected camera. A left click on a row sets the current row and the edit field
 * together, a right click only the row. The controls are null until OnInitDialog has run, so it
 * must come before any message or command. Names are read from and written to the channel's
 * database row, apart from the camera commands.
 */
#include "liveview/PresetDlg.h"

#include "device/IDevice.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "liveview/PreviewMenu.h"
#include "liveview/PtzTarget.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"
#include "widgets/SortListCtrl.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

QString PresetNumberText(int row) {
  return row < 10 ? QStringLiteral("%1").arg(row + 1, 2, 10, QLatin1Char('0'))
                  : QString::number(row + 1);
}

CPresetDlg::CPresetDlg(QWidget* parent)
    : QWidget(parent), m_background(Skin::MainPath(QStringLiteral("bg.png"))) {
  setObjectName(QStringLiteral("CPresetDlg"));
}

CPresetDlg::~CPresetDlg() { DetachMessages(); }

BOOL CPresetDlg::OnInitDialog() {
  m_list = new CSortListCtrl(this);
  m_list->setObjectName(QStringLiteral("PresetList"));
  StylePtzPageList(m_list);
  m_list->SetHeadings(GetLanText(10096) + QStringLiteral(",45;") + GetLanText(10097) +
                      QStringLiteral(",200"));
  // Row i stands for preset i + 1, and the handlers below convert between the two by position
  // alone.
  for (int i = 0; i < kPresets; ++i) {
    const int row = m_list->InsertItem(i, PresetNumberText(i));
    m_list->SetItemText(row, 1, GetLanText(10969) + QString::number(i + 1));
  }
  m_edit = new QLineEdit(QStringLiteral("1"), this);
  m_edit->setObjectName(QStringLiteral("PresetNumber"));
  m_call = new QPushButton(GetLanText(10336), this);
  m_set = new QPushButton(GetLanText(10337), this);
  m_delete = new QPushButton(GetLanText(10338), this);
  connect(m_call, &QPushButton::clicked, this, &CPresetDlg::OnCall);
  connect(m_set, &QPushButton::clicked, this, &CPresetDlg::OnSet);
  connect(m_delete, &QPushButton::clicked, this, &CPresetDlg::OnDelete);
  connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    m_row = m_list->indexOfTopLevelItem(item);
    m_edit->setText(QString::number(m_row + 1));
  });
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    m_row = m_list->indexOfTopLevelItem(item);
    m_edit->setText(QString::number(m_row + 1));
    OnCall();
  });
  // Mouse events of the list arrive at its viewport, so the right click is caught there; the other
  // three filters are for the keys.
  m_list->viewport()->installEventFilter(this);
  installEventFilter(this);
  m_edit->installEventFilter(this);
  m_list->installEventFilter(this);
  return TRUE;
}

QPushButton* CPresetDlg::Button(int id) const {
  return id == kCallId ? m_call : id == kSetId ? m_set : id == kDeleteId ? m_delete : nullptr;
}

void CPresetDlg::OnCall() { SendPreset(15); }
void CPresetDlg::OnSet() { SendPreset(17); }
void CPresetDlg::OnDelete() { SendPreset(16); }

// Commands are 15 to call, 16 to delete and 17 to store. The edit field is read at the moment of
// the click, so a number typed by hand counts as much as one set by a row.
void CPresetDlg::SendPreset(int command) {
  bool ok = false;
  const int n = m_edit->text().trimmed().toInt(&ok);
  // Delete takes 0 (the camera decides); call and store start at 1.
  const int lowest = command == 16 ? 0 : 1;
  // Testing ok matters for delete: a text that is no number converts to 0, which its range would
  // accept.
  if (!ok || n < lowest || n > kPresets) {
    MyMessageBox::Show(GetLanText(11232), GetLanText(10292));
    return;
  }
  SendPresetNumber(command, n);
}

// Does no range check of its own, so callers must pass a checked number. Without a selected camera
// it does nothing and shows no message.
void CPresetDlg::SendPresetNumber(int command, int n) {
  const PTZ_TARGET target = SelectedPtzTarget();
  if (!target)
    return;
  // Read before the call is posted: the lambda then carries only copied values and does not reach
  // back into this page.
  const int speed = SpeedSource ? SpeedSource() : 0;
  PostPtzCall<int>(this, target, [target, command, n, speed] {
    // The arguments differ in order: delete passes the number second and 0 third, while call and
    // store pass the speed second and the number third.
    if (command == 16)
      return target.parent->PTZCommand(16, n, 0, target.number);
    // Call and store end here with 0, without a command to the device, when the channel does not
    // play; delete has gone out above without this test.
    if (!target.parent->IsPlaying(target.number))
      return 0;
    return target.parent->PTZCommand(command, speed, n, target.number);
  });
}

void CPresetDlg::ReloadNames() {
  // Cleared before the target is looked up, so the last camera's names do not stay when nothing is
  // selected. This also removes the default names from OnInitDialog and the names given to presets
  // above 8.
  for (int i = 0; i < kPresets; ++i)
    m_list->SetItemText(i, 1, QString());
  const PTZ_TARGET target = SelectedPtzTarget();
  if (!target)
    return;
  for (db::Recordset rs =
           OpenRecordset(QStringLiteral("SELECT * FROM [ChannelMng] where ChannelID = ?"),
                         {target.channel->GetDevID()});
       !rs.IsEOF(); rs.MoveNext())
    for (int p = 1; p <= kNamedPresets; ++p)
      m_list->SetItemText(p - 1, 1, VariantToString(rs.Field(QStringLiteral("Preset%1").arg(p))));
}

void CPresetDlg::ShowMenu(QPoint at) {
  QTreeWidgetItem* item = m_list->itemAt(at);
  // A click below the last row finds no item and leaves no current row, so a later rename or store
  // command does nothing.
  m_row = item ? m_list->indexOfTopLevelItem(item) : -1;
  if (m_row < 0)
    return; // the menu would be empty
  MenuItemData setHere(GetLanText(10135), kMenuItemNormal);
  CMyMenu menu(FittingMenuWidth(80, {setHere.text}), 25);
  menu.AppendMenu(MF_OWNERDRAW | (SelectedPtzTarget() ? 0 : MF_GRAYED), kCommandSetHere, &setHere);
  const QPoint screen = m_list->viewport()->mapToGlobal(at);
  // TPM_RETURNCMD makes the menu return the chosen command, or 0 when it is dismissed; the choice
  // then takes the same way as a command sent to the page.
  if (const UINT chosen = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                              screen.x(), screen.y()))
    WindowProc(chosen, 0, 0);
}

// The list takes the new name first, so it shows even when no camera is selected and nothing is
// written to the database.
void CPresetDlg::OnRename() {
  if (m_row < 0 || m_row >= kPresets)
    return;
  CDlgPresetAdd editor(this);
  editor.m_name = m_list->GetItemText(m_row, 1);
  editor.setWindowTitle(GetLanText(10969) + QString::number(m_row + 1));
  if (editor.DoModal() != IDOK)
    return;
  m_list->SetItemText(m_row, 1, editor.m_name);
  const PTZ_TARGET target = SelectedPtzTarget();
  // The channel's row holds the names of presets 1 to 8 only; others live in the list.
  if (!target || m_row >= kNamedPresets)
    return;
  // A column name cannot be a bound parameter, so the number is put into the text; the test above
  // keeps it within 1 to 8 (row 2 gives Preset3). The typed name goes in as a bound value.
  ExecuteSql(
      QStringLiteral("Update [ChannelMng] Set  Preset%1 = ? where ChannelID = ?").arg(m_row + 1),
      {editor.m_name, target.channel->GetDevID()});
}

LRESULT CPresetDlg::WindowProc(UINT message, WPARAM, LPARAM) {
  switch (message) {
  case 2029: ReloadNames(); break;
  case kCommandSetHere:
    // The row is the number: no range box.
    if (m_row >= 0 && m_row < kPresets)
      SendPresetNumber(17, m_row + 1);
    break;
  case kCommandRename: OnRename(); break;
  // Deletes the number in the edit field, which can differ from the current row after a right
  // click.
  case kCommandDelete: OnDelete(); break;
  default: break;
  }
  return 0;
}

void CPresetDlg::resizeEvent(QResizeEvent*) {
  const int cx = width(), cy = height();
  // A resize can arrive before OnInitDialog has made the controls.
  if (!m_list)
    return;
  m_list->setGeometry(1, 3, cx - 3, cy - 38);
  m_edit->setGeometry(5, cy - 30, 30, 23);
  m_set->setGeometry(50, cy - 30, 60, 23);
  m_call->setGeometry(120, cy - 30, 60, 23);
  m_delete->setGeometry(190, cy - 30, 60, 23);
}

void CPresetDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The plain colour comes first, so that the page is still painted when the background picture
  // did not load.
  painter.fillRect(rect(), QColor(69, 106, 187));
  if (!m_background.isNull())
    painter.drawImage(rect(), m_background);
}

bool CPresetDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
    if (auto* mouse = static_cast<QMouseEvent*>(event); mouse->button() == Qt::RightButton) {
      // The position is already relative to the viewport, as ShowMenu expects. Returning true
      // keeps the release from the list.
      ShowMenu(mouse->position().toPoint());
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
      return true; // the page lives in a panel: these keys close nothing
  }
  return QWidget::eventFilter(watched, event);
}

CDlgPresetAdd::CDlgPresetAdd(QWidget* owner) : CFramedDialog(owner), m_owner(owner) {
  setObjectName(QStringLiteral("CDlgPresetAdd"));
  setWindowTitle(GetLanText(10969));
  resize(260, 120);
  const QRect area = ClientArea();
  auto* label = new QLabel(GetLanText(10097), this);
  label->setObjectName(QString::number(kLabelId));
  label->setGeometry(area.left() + 10, area.top() + 10, 60, 24);
  m_edit = new QLineEdit(this);
  m_edit->setObjectName(QString::number(kEditId));
  m_edit->setGeometry(area.left() + 75, area.top() + 10, area.width() - 85, 24);
  auto* ok = new QPushButton(GetLanText(10293), this);
  ok->setObjectName(QStringLiteral("OkButton"));
  ok->setGeometry(area.right() - 180, area.bottom() - 32, 80, 24);
  auto* cancel = new QPushButton(GetLanText(10294), this);
  cancel->setGeometry(area.right() - 90, area.bottom() - 32, 80, 24);
  connect(ok, &QPushButton::clicked, this, [this] {
    // Copied on OK only, so after a cancel m_name still holds the name it came with.
    m_name = m_edit->text();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The caller sets m_name first: it fills the edit field here and holds the new name when the
// result is IDOK.
int CDlgPresetAdd::DoModal() {
  m_edit->setText(m_name);
  if (m_owner) {
    // Just above the owner.
    const QRect owner(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
    const int top = owner.top() - height() - 40;
    // Kept on the screen's top edge when the owner is too high up: an owner at 100 and an editor
    // 120 high give -60, which becomes 0.
    move(owner.left(), std::max(0, top));
  }
  // exec() blocks, so the hook is queued beforehand and runs inside the dialog's own event loop.
  if (CPresetDlg::s_onNameEditorShown)
    QTimer::singleShot(0, this, [this] { CPresetDlg::s_onNameEditorShown(*this); });
  return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
