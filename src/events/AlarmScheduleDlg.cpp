/*
 * Edits the linkage plans with ids 1 to 10, the list on the left choosing what the form on the
 * right shows. The first show fills the list; a click sets m_row, and ShowPlan copies that plan
 * into the controls. SavePlan reads the controls back through Form, checks the name, stores the
 * plan and then updates the row. Edits not saved are overwritten when another row is clicked.
 * RunAlarmPlanDialog puts the same page into a dialog of its own.
 */
#include "events/AlarmScheduleDlg.h"

#include "foundation/LanTable.h"
#include "foundation/TypedName.h"
#include "platform/Folders.h"
#include "widgets/DialogLook.h"
#include "widgets/EmptyPanel.h"
#include "widgets/FramedDialog.h"
#include "widgets/MyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int kOperationPlanSaved = 10109;
constexpr int kPresets = 128;

// Returns a reference to the one stored function, so SetSoundPlayer changes it for all pages at
// once. An empty function is allowed and makes the test button do nothing.
std::function<void(const QString&)>& SoundPlayer() {
  static std::function<void(const QString&)> player = [](const QString& file) {
    // Played once by the system's player, without waiting for it; the path is one argument.
    QProcess::startDetached(QStringLiteral("aplay"), {QStringLiteral("-q"), file});
  };
  return player;
}

// One stored function as well, replaced through SetFileChooser. An empty result means that no file
// was chosen.
std::function<QString(QWidget*, const QString&)>& FileChooser() {
  static std::function<QString(QWidget*, const QString&)> chooser = [](QWidget* parent,
                                                                       const QString& initial) {
    return QFileDialog::getOpenFileName(parent, QString(), initial,
                                        QStringLiteral("(*.wav) (*.wav)"));
  };
  return chooser;
}

QLabel* Label(QWidget* parent, int id, int text) {
  auto* label = CreateControl<QLabel>(parent, id);
  label->setText(GetLanText(text));
  return label;
}

QCheckBox* Box(QWidget* parent, int id, int text) {
  auto* box = CreateControl<QCheckBox>(parent, id);
  box->setText(GetLanText(text));
  return box;
}

} // namespace

void TAlarmScheduleDlg::SetSoundPlayer(std::function<void(const QString&)> player) {
  SoundPlayer() = std::move(player);
}

void TAlarmScheduleDlg::SetFileChooser(std::function<QString(QWidget*, const QString&)> f) {
  FileChooser() = std::move(f);
}

TAlarmScheduleDlg::TAlarmScheduleDlg(QWidget* parent) : QWidget(parent) {
  MakeEmptyPanel(this, "TAlarmScheduleDlg"); // the page colour of the console look
  m_list = CreateControl<QTreeWidget>(this, IDC_LIST);
  m_list->setColumnCount(3);
  m_list->setHeaderLabels({GetLanText(11053), QStringLiteral("ID"), GetLanText(11054)});
  m_list->setColumnWidth(0, 60);
  // The hidden column carries the plan's id, which RowID reads back; the visible number is only
  // the position in the list.
  m_list->setColumnHidden(1, true);
  m_list->setRootIsDecorated(false);
  m_list->setAllColumnsShowFocus(true);
  m_list->header()->setSectionsMovable(true);
  m_list->setFixedWidth(230);
  connect(m_list, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { OnListClick(item); });
  m_list->viewport()->installEventFilter(this);

  m_name = CreateControl<QLineEdit>(this, IDC_NAME);
  m_name->setMaxLength(NameEditLength(kPlanNameChars));
  m_sound = Box(this, IDC_SOUND, 10742);
  m_soundFile = CreateControl<QLineEdit>(this, IDC_SOUND_FILE);
  m_soundFile->setReadOnly(true);
  auto* browse = CreateControl<QPushButton>(this, IDC_BROWSE);
  browse->setText(QStringLiteral("..."));
  browse->setFixedWidth(36);
  auto* test = CreateControl<QPushButton>(this, IDC_TEST);
  test->setText(GetLanText(10745));
  m_ring = CreateControl<QComboBox>(this, IDC_RING);
  // The entries are kept beside the combo box because ShowPlan looks up the index for a plan's
  // seconds in them.
  m_ringEntries = DurationEntries(GetLanText(10619));
  m_ring->addItems(m_ringEntries);
  m_record = Box(this, IDC_RECORD, 10746);
  m_recordLength = CreateControl<QComboBox>(this, IDC_RECORD_LENGTH);
  m_recordEntries = DurationEntries(GetLanText(10620));
  m_recordLength->addItems(m_recordEntries);
  m_preset = CreateControl<QComboBox>(this, IDC_PRESET);
  // With this entry at index 0, the index of every other entry equals its preset number, which
  // ShowPlan and Form rely on.
  m_preset->addItem(GetLanText(10799)); // no preset
  for (int i = 1; i <= kPresets; ++i)
    m_preset->addItem(QString::number(i));
  m_popup = Box(this, IDC_POPUP, 10748);
  m_snapshot = Box(this, IDC_SNAPSHOT, 10112);
  auto* save = CreateControl<QPushButton>(this, IDC_SAVE);
  save->setText(GetLanText(10295));
  auto* ok = CreateControl<QPushButton>(this, IDC_OK);
  ok->setText(GetLanText(10293));
  ok->hide(); // only a dialog of its own ends with it

  auto* form = new QGridLayout;
  form->setHorizontalSpacing(10);
  form->setVerticalSpacing(10);
  // row moves on with the last widget of each line, so a line can be inserted without renumbering
  // those after it.
  int row = 0;
  form->addWidget(Label(this, 1298, 10741), row, 0);
  form->addWidget(m_name, row++, 1, 1, 3);
  form->addWidget(m_sound, row++, 0, 1, 4);
  form->addWidget(Label(this, 1381, 10743), row, 0);
  form->addWidget(m_soundFile, row, 1, 1, 2);
  form->addWidget(browse, row++, 3);
  form->addWidget(Label(this, 1377, 10744), row, 0);
  form->addWidget(m_ring, row, 1);
  form->addWidget(Label(this, 1378, 10269), row, 2);
  form->addWidget(test, row++, 3);
  form->addWidget(m_record, row++, 0, 1, 4);
  form->addWidget(Label(this, 1380, 10747), row, 0);
  form->addWidget(m_recordLength, row, 1);
  form->addWidget(Label(this, 1382, 10269), row++, 2);
  form->addWidget(Label(this, 16069, 11109), row, 0);
  form->addWidget(m_preset, row++, 1);
  form->addWidget(m_popup, row++, 0, 1, 4);
  form->addWidget(m_snapshot, row++, 0, 1, 4);
  form->setColumnStretch(1, 1);
  form->setRowStretch(row, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(ok);
  form->addLayout(buttons, row + 1, 0, 1, 4);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(20);
  layout->addWidget(m_list);
  layout->addLayout(form, 1);

  connect(m_record, &QCheckBox::toggled, m_recordLength, &QWidget::setEnabled);
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(test, &QPushButton::clicked, this, [this] { OnTestSound(); });
  connect(save, &QPushButton::clicked, this, [this] { SavePlan(); });
  // toggled is emitted only on a change, and the box starts unchecked, so the first state has to
  // be set by hand.
  m_recordLength->setEnabled(false);
  resize(760, 440);
}

// Gives null when the control of that id is not a push button.
QPushButton* TAlarmScheduleDlg::Button(int id) const {
  return qobject_cast<QPushButton*>(GetControl(this, id));
}

// Gives 0 for a row that does not exist, including row -1; the ids in the list start at 1.
int TAlarmScheduleDlg::RowID(int row) const {
  const QTreeWidgetItem* item = m_list->topLevelItem(row);
  return item ? item->text(1).toInt() : 0;
}

// Ids without a plan are passed over, so row and id can differ: with plans 1 and 3 the rows are
// numbered 1 and 2, and the hidden column holds 1 and 3. With no plan at all m_row stays -1.
void TAlarmScheduleDlg::FillPlanList() {
  m_list->clear();
  m_row = -1;
  for (int id = 1; id <= 10; ++id) {
    TRIGGER_INFO plan;
    if (!LinkagePlans().GetTrigger(id, &plan))
      continue;
    const int n = m_list->topLevelItemCount();
    new QTreeWidgetItem(m_list, {QString::number(n + 1), QString::number(id), plan.Name});
    if (n == 0) {
      // setCurrentItem does not emit itemClicked, so m_row and the form are set here directly.
      m_list->setCurrentItem(m_list->topLevelItem(0));
      m_row = 0;
      ShowPlan();
    }
  }
}

// Leaves the form as it is when the plan cannot be read.
void TAlarmScheduleDlg::ShowPlan() {
  TRIGGER_INFO plan;
  if (!LinkagePlans().GetTrigger(RowID(m_row), &plan))
    return;
  m_name->setText(plan.Name);
  m_sound->setChecked(plan.AlarmSound == 1);
  m_ring->setCurrentIndex(SelectComboNumber(m_ringEntries, plan.RingTime));
  m_soundFile->setText(plan.AlarmSoundFile);
  m_record->setChecked(plan.AlarmRec == 1);
  m_recordLength->setEnabled(plan.AlarmRec == 1);
  m_recordLength->setCurrentIndex(SelectComboNumber(m_recordEntries, plan.AlarmRecTime));
  m_popup->setChecked(plan.AlarmPreview == 1);
  m_snapshot->setChecked(plan.AlarmCapture == 1);
  // These two have no control on the page. They are held here so that Form can hand them back
  // unchanged when the plan is saved.
  m_map = plan.AlarmMap;
  m_write = plan.AlarmWrite;
  // A preset outside 0 to 128 has no entry and is shown as no preset.
  m_preset->setCurrentIndex(plan.Preset >= 0 && plan.Preset <= kPresets ? plan.Preset : 0);
}

void TAlarmScheduleDlg::OnListClick(QTreeWidgetItem* item) {
  m_row = item ? m_list->indexOfTopLevelItem(item) : -1;
  if (m_row >= 0)
    ShowPlan();
}

// Collects the controls as they stand, without checks. The seconds come from the number in the
// chosen entry's text, the preset from the entry's index.
PlanForm TAlarmScheduleDlg::Form() const {
  PlanForm form;
  form.name = m_name->text();
  form.sound = m_sound->isChecked() ? 1 : 0;
  form.soundFile = m_soundFile->text();
  form.ringSeconds = LeadingNumber(m_ring->currentText());
  form.record = m_record->isChecked() ? 1 : 0;
  form.recordSeconds = LeadingNumber(m_recordLength->currentText());
  form.preset = m_preset->currentIndex();
  form.popup = m_popup->isChecked() ? 1 : 0;
  form.map = m_map;
  form.write = m_write;
  form.snapshot = m_snapshot->isChecked() ? 1 : 0;
  return form;
}

void TAlarmScheduleDlg::SavePlan() {
  // With no row chosen there is no id to save under, and the button does nothing.
  if (m_row < 0 || m_row >= m_list->topLevelItemCount())
    return;
  const PlanForm form = Form();
  const int id = RowID(m_row);
  // The database is asked only for a name that passes the other checks.
  const bool plain = !CheckPlanName(form.name, false);
  if (const PlanRefusal refusal =
          CheckPlanName(form.name, plain && IsPlanNameUsed(id, form.name))) {
    MyMessageBox::Show(refusal.message, GetLanText(refusal.caption), 0);
    // Column 2 still holds the last stored name. Only the name goes back to it; the other edits
    // stay in the form.
    if (refusal.restoresName)
      m_name->setText(m_list->topLevelItem(m_row)->text(2));
    return;
  }
  if (!StorePlan(PlanFromForm(id, form), form.soundFile))
    return; // the database's error was shown; the plan in memory is as it was
  // Changed only after StorePlan succeeded, since a later refusal restores the name from this
  // column.
  m_list->topLevelItem(m_row)->setText(2, form.name);
  ReportSaved(kOperationPlanSaved, form.name);
}

// A cancelled choice keeps the present file. A new one is only put into the field and reaches the
// plan with SavePlan.
void TAlarmScheduleDlg::OnBrowse() {
  const QString chosen =
      FileChooser()(this, Folders::ProgramPath(QStringLiteral("sound/Alarm1.wav")));
  if (!chosen.isEmpty())
    m_soundFile->setText(chosen);
}

// Plays the file named in the field, saved or not; the ring time has no part in the test.
void TAlarmScheduleDlg::OnTestSound() {
  const QString file = m_soundFile->text();
  if (!file.isEmpty() && SoundPlayer())
    SoundPlayer()(file);
}

// itemClicked is not emitted for empty space, so the press is caught at the viewport. m_row
// becomes -1 and SavePlan does nothing until a row is clicked, although the form keeps its values.
// The event still goes on to the list.
bool TAlarmScheduleDlg::eventFilter(QObject* watched, QEvent* event) {
  // A click below the last row leaves no plan chosen.
  if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress &&
      !m_list->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
    OnListClick(nullptr);
  return QWidget::eventFilter(watched, event);
}

void TAlarmScheduleDlg::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Later shows do not fill the list again, so the chosen row and unsaved edits survive hiding the
  // page.
  if (!m_filled) {
    FillPlanList();
    m_filled = true;
  }
}

// An unaccepted key event goes on to the parent, where a QDialog would close on Escape or press
// its default button on Enter. Accepting these keys stops them at the page.
void TAlarmScheduleDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_Escape:
  case Qt::Key_Return:
  case Qt::Key_Enter: return event->accept();
  default: QWidget::keyPressEvent(event);
  }
}

// Shows the page in a modal dialog and returns the result of exec. The OK button is hidden by the
// page's constructor and shown only here. It just ends the dialog: a plan is stored by the save
// button alone, so edits not saved before OK are lost.
int RunAlarmPlanDialog(QWidget* owner) {
  CFramedDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("AlarmPlanDialog"));
  dialog.setWindowTitle(GetLanText(11217));
  auto* page = new TAlarmScheduleDlg;
  QPushButton* ok = page->Button(TAlarmScheduleDlg::IDC_OK);
  ok->show();
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  dialog.SetContent(page);
  if (owner)
    dialog.CentreOver(owner->window());
  return dialog.exec();
}
