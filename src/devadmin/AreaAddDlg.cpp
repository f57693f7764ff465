/*
 * Asks for an area name and stores it before the dialog closes. DoModal works on a copy of the
 * caller's fields in m_fields and blocks in exec; OnOK runs inside that call, checks the name
 * against the stored ones, writes the row and accepts. Only then does DoModal copy m_fields back,
 * so a cancelled dialog leaves the caller's fields as they were.
 */
#include "devadmin/AreaAddDlg.h"

#include "devadmin/DeviceFormRules.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "foundation/TypedName.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CAreaAddDlg::CAreaAddDlg(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("CAreaAddDlg"));
  m_name = CreateControl<QLineEdit>(this, IDC_NAME);
  m_name->setMaxLength(NameEditLength(32));
  m_parent = CreateControl<QLineEdit>(this, IDC_PARENT);
  m_parent->setReadOnly(true);
  auto* group = CreateControl<QGroupBox>(this, 1165);
  group->setTitle(GetLanText(10385));
  auto* form = new QFormLayout(group);
  auto* nameLabel = CreateControl<QLabel>(group, 1208);
  nameLabel->setText(GetLanText(10386));
  auto* parentLabel = CreateControl<QLabel>(group, 1239);
  parentLabel->setText(GetLanText(10387));
  form->addRow(nameLabel, m_name);
  form->addRow(parentLabel, m_parent);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(GetLanText(10293), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(GetLanText(10294), QDialogButtonBox::RejectRole);
  ok->setObjectName(QString::number(IDOK));
  cancel->setObjectName(QString::number(IDCANCEL));
  ok->setDefault(true);
  // The button's click goes to OnOK and not to accept, so that a refused name or a failed write
  // can keep the dialog open.
  connect(ok, &QPushButton::clicked, this, &CAreaAddDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, kCaptionHeight + 12, 16, 12);
  layout->addWidget(group);
  layout->addWidget(buttons);
  setMinimumWidth(380);
}

int CAreaAddDlg::DoModal(AREA_DIALOG& fields) {
  m_fields = fields;
  if (m_fields.Mode == 0)
    setWindowTitle(GetLanText(10224));
  else if (m_fields.Mode == 1)
    setWindowTitle(GetLanText(10235));
  m_name->setText(m_fields.Name);
  // An area without a named parent shows "0" here; the row itself takes ParentAreaID, not this
  // text.
  m_parent->setText(m_fields.ParentName.isEmpty() ? QStringLiteral("0") : m_fields.ParentName);
  m_name->setFocus();
  const int result = exec() == QDialog::Accepted ? IDOK : IDCANCEL;
  if (result == IDOK)
    fields = m_fields;
  return result;
}

QStringList CAreaAddDlg::StoredAreaNames() {
  QStringList names;
  for (db::Recordset rs = OpenRecordset(QStringLiteral("SELECT AreaName FROM [AreaMng]"));
       !rs.IsEOF(); rs.MoveNext())
    names << VariantToString(rs.Field(QStringLiteral("AreaName")));
  return names;
}

void CAreaAddDlg::OnOK() {
  m_fields.Name = m_name->text();
  // Any other mode skips both the check and the database and just hands the typed name back with
  // IDOK.
  if (m_fields.Mode != 0 && m_fields.Mode != 1)
    return accept();
  const FORM_REFUSAL refusal = ValidateAreaName(m_fields.Name, StoredAreaNames());
  // A text id of 0 means the name passes. Otherwise the message is the optional prefix followed by
  // the text, and the dialog stays open for another try.
  if (refusal.text) {
    MyMessageBox::Show((refusal.prefix ? GetLanText(refusal.prefix) : QString()) +
                           GetLanText(refusal.text),
                       GetLanText(refusal.caption), 0);
    return;
  }
  if (m_fields.Mode == 0) {
    const qint64 id =
        ExecuteInsert(QStringLiteral("insert into AreaMng(AreaName,ParentAreaID) values(?,?)"),
                      {m_fields.Name, QString::number(m_fields.ParentAreaID)});
    // A failed insert was shown by the database layer; the dialog stays open to try again.
    if (id <= 0)
      return;
    // The new row's id travels back to the caller through m_fields, which DoModal copies out after
    // exec returns.
    m_fields.AreaID = int(id);
  } else if (!ExecuteSql(QStringLiteral("update AreaMng set AreaName = ? where AreaID = ? "),
                         {m_fields.Name, m_fields.AreaID})) {
    // Without accept the dialog stays open, so IDOK is not returned for a rename that failed.
    return;
  }
  accept();
}
