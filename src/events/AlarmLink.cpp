/*
 * Edits the alarm linkage of the selected object and writes it to the database. SetDevice
 * classifies the object, enables the matching controls and loads either the four plans of a
 * channel or the arming flag of a device. Save classifies again, updates the table first and then
 * the live object, and reports success last. m_loaded carries the stored plans from loading to
 * saving.
 */
#include "events/AlarmLink.h"

#include "device/DeviceBase.h"
#include "device/IDevice.h"
#include "events/PlanStore.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"
#include "widgets/EmptyPanel.h"
#include "widgets/MyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kOperationLinkageSaved = 10115;
constexpr int kTextNotEditable = 13173;
// Columns, label ids, label texts and kListIds share one index, the alarm kind that
// SetAlarmTriggerID also takes; reordering one array alone would pair a list with another kind's
// column. The update in Save names the columns in the same order.
constexpr std::array<const char*, 4> kColumns{"TriggerID_md", "TriggerID_input", "TriggerID_vlost",
                                              "TriggerID_shelter"};
constexpr std::array<int, 4> kLabelIds{1369, 1372, 1370, 1371};
constexpr std::array<int, 4> kLabelTexts{10413, 10416, 10414, 10415};

bool EditableType(int type) { return type == DEVTYPE_VORN || type == DEVTYPE_TOPSEE; }

} // namespace

LinkTarget ClassifyLinkTarget(const CDeviceBase* object) {
  if (!object || object->IsRegion())
    return LinkTarget::Area;
  if (object->IsCamera()) {
    const auto* channel = dynamic_cast<const CIDevice*>(object);
    // A channel is judged by its parent's type, and one without a parent counts as not editable.
    const CIDevice* parent = channel ? channel->GetParentDevice() : nullptr;
    return parent && EditableType(parent->GetDevType()) ? LinkTarget::Channel
                                                        : LinkTarget::OtherChannel;
  }
  return EditableType(object->GetDevType()) ? LinkTarget::Device : LinkTarget::OtherDevice;
}

LinkControls ControlsFor(LinkTarget target) {
  switch (target) {
  case LinkTarget::Channel: return {true, true, false};
  case LinkTarget::Device: return {true, false, true};
  // Areas and the objects not edited here get every control disabled.
  default: return {};
  }
}

CAlarmLink::CAlarmLink(QWidget* parent) : QWidget(parent) {
  MakeEmptyPanel(this, "CAlarmLink"); // the page colour of the console look
  m_planGroup = CreateControl<QGroupBox>(this, 1234);
  m_planGroup->setTitle(GetLanText(10411));
  auto* plans = new QGridLayout(m_planGroup);
  plans->setHorizontalSpacing(12);
  for (size_t kind = 0; kind < 4; ++kind) {
    m_labels[kind] = CreateControl<QLabel>(m_planGroup, kLabelIds[kind]);
    m_labels[kind]->setText(GetLanText(kLabelTexts[kind]));
    m_lists[kind] = CreateControl<QComboBox>(m_planGroup, kListIds[kind]);
    m_lists[kind]->setMinimumWidth(200);
    plans->addWidget(m_labels[kind], int(kind), 0);
    plans->addWidget(m_lists[kind], int(kind), 1);
  }
  plans->setColumnStretch(2, 1);
  m_armingGroup = CreateControl<QGroupBox>(this, 16228);
  m_armingGroup->setTitle(GetLanText(11219));
  m_arming = CreateControl<QCheckBox>(m_armingGroup, IDC_ARMING);
  m_arming->setText(GetLanText(11220));
  auto* arming = new QHBoxLayout(m_armingGroup);
  arming->addWidget(m_arming);
  arming->addStretch(1);
  m_save = CreateControl<QPushButton>(this, IDC_SAVE);
  m_save->setText(GetLanText(10295));
  m_save->setMinimumWidth(90);
  connect(m_save, &QPushButton::clicked, this, [this] { Save(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_save);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(12);
  layout->addWidget(m_planGroup);
  layout->addWidget(m_armingGroup);
  layout->addLayout(buttons);
  layout->addStretch(1);
  // The lists are filled before any object is chosen, and everything stays disabled until
  // SetDevice picks one.
  FillPlanLists();
  Enable({});
}

void CAlarmLink::FillPlanLists() {
  for (QComboBox* list : m_lists) {
    list->clear();
    // The position matters: LoadChannel and Save take the list index as the plan value, so this
    // entry must stay first to stand for 0.
    list->addItem(GetLanText(10799), 0);
  }
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [Trigger] order by ID asc"));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const int id = VariantToInt(rs.Field("ID"));
    const QString name = VariantToString(rs.Field("Name"));
    for (QComboBox* list : m_lists)
      list->addItem(name, id);
  }
  for (QComboBox* list : m_lists)
    list->setCurrentIndex(0);
}

void CAlarmLink::Enable(const LinkControls& controls) {
  // Every control is set on each call, so nothing stays enabled from the object shown before.
  m_save->setEnabled(controls.save);
  for (size_t kind = 0; kind < 4; ++kind) {
    m_labels[kind]->setEnabled(controls.lists);
    m_lists[kind]->setEnabled(controls.lists);
  }
  m_arming->setEnabled(controls.arming);
}

void CAlarmLink::SetDevice(CDeviceBase* object) {
  const LinkTarget target = ClassifyLinkTarget(object);
  Enable(ControlsFor(target));
  if (!object)
    return; // an area: the chosen object stays
  m_object = object;
  if (target == LinkTarget::Channel) {
    // Refilled on every channel choice, so the lists follow the current [Trigger] table. This also
    // resets them to entry 0, which is what remains when LoadChannel finds no row.
    FillPlanLists();
    LoadChannel();
  } else if (target == LinkTarget::Device) {
    LoadDevice();
  }
}

void CAlarmLink::LoadChannel() {
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [ChannelMng] where ChannelID = ?"),
                                   {m_object->GetDevID()});
  if (rs.IsEOF())
    return;
  for (size_t kind = 0; kind < 4; ++kind) {
    m_loaded[kind] = VariantToInt(rs.Field(kColumns[kind]));
    // A plan beyond the list shows as no entry. With five entries (0 to 4) and a stored 7 the
    // index becomes -1, and an untouched list makes Save write the 7 back.
    m_lists[kind]->setCurrentIndex(m_loaded[kind] < m_lists[kind]->count() ? m_loaded[kind] : -1);
  }
}

void CAlarmLink::LoadDevice() {
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [DevMng] where DevID = ?"),
                                   {m_object->GetDevID()});
  if (!rs.IsEOF())
    m_arming->setChecked(VariantToInt(rs.Field("IsDefence")) != 0);
}

void CAlarmLink::Save() {
  if (!m_object) {
    MyMessageBox::Show(GetLanText(11050), GetLanText(10292), 0);
    return;
  }
  // Checked here as well as through the disabled button, so a direct call to Save is refused for
  // an object the page does not edit.
  const LinkTarget target = ClassifyLinkTarget(m_object);
  if (target == LinkTarget::Channel) {
    std::array<int, 4> plans{};
    // A list showing no entry keeps the plan the channel held.
    for (size_t kind = 0; kind < 4; ++kind) {
      const int index = m_lists[kind]->currentIndex();
      plans[kind] = index < 0 ? m_loaded[kind] : index;
    }
    // On failure the method leaves before the object or m_loaded changes, so memory keeps its
    // values from before the save.
    if (!ExecuteSql(
            QStringLiteral("update ChannelMng set TriggerID_md = ?, TriggerID_input = ?, "
                           "TriggerID_vlost = ?, TriggerID_shelter = ? where ChannelID = ?"),
            {plans[0], plans[1], plans[2], plans[3], m_object->GetDevID()}))
      return;
    for (size_t kind = 0; kind < 4; ++kind) {
      m_object->SetAlarmTriggerID(int(kind), UINT(plans[kind]));
      // Keeps m_loaded equal to the row just written, for a later save without a reload.
      m_loaded[kind] = plans[kind];
    }
  } else if (target == LinkTarget::Device) {
    const int armed = m_arming->isChecked() ? 1 : 0;
    if (!ExecuteSql(QStringLiteral("update DevMng set IsDefence = ? where DevID = ?"),
                    {armed, m_object->GetDevID()}))
      return;
    m_object->SetDefence(armed);
    m_object->SetDefenceScheduleID(0);
  } else {
    // The lists would still show another channel's plans: nothing of them is stored here.
    MyMessageBox::Show(GetLanText(kTextNotEditable), GetLanText(10292), 0);
    return;
  }
  // Reached only after a successful update; every other path returns earlier.
  ReportSaved(kOperationLinkageSaved, QString());
}
