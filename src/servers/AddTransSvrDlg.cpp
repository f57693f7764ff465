/*
 * Builds the add form in code and ends it with IDOK only from OnOK, once no check returns a
 * refusal. OnOK takes the texts through Fields, compares name and address with freshly read table
 * rows through CheckNewServerDuplicate, and hands the first refusal to ShowServerRefusal. A
 * refused dialog stays open with its entries intact, and nothing here writes the new server to the
 * table.
 */
#include "servers/AddTransSvrDlg.h"

#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

std::vector<ServerRow> ReadServerRows() {
  std::vector<ServerRow> rows;
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [StreamSvrMng] order by  SvrID"));
  for (; !rs.IsEOF(); rs.MoveNext())
    rows.push_back({VariantToInt(rs.Field("SvrID")), VariantToString(rs.Field("SvrName")),
                    VariantToString(rs.Field("SvrIP"))});
  return rows;
}

void ShowServerRefusal(const ServerRefusal& refusal) {
  // Two texts are joined without a separator; a zero secondText means there is only one.
  QString text = GetLanText(refusal.text);
  if (refusal.secondText)
    text += GetLanText(refusal.secondText);
  MyMessageBox::Show(text, GetLanText(refusal.caption), 0);
}

TAddTransSvrDlg::TAddTransSvrDlg(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("TAddTransSvrDlg"));
  setWindowTitle(GetLanText(11088));
  // Each entry pairs a label with its edit field; edit is the address of the member that receives
  // the created control, so Fields can read it later.
  const struct {
    int labelId;
    int textId;
    int editId;
    QLineEdit** edit;
  } rows[] = {{1500, 10548, IDC_NAME, &m_name},
              {1501, kServerAddressText, IDC_ADDRESS, &m_address},
              {1255, 11086, IDC_PORT, &m_port},
              {16056, 11087, IDC_INSTALL, &m_install},
              {16037, 10076, IDC_WEB_PORT, &m_webPort}};
  const QRect client(0, kCaptionHeight, 400, 250);
  int y = client.top() + 20;
  for (const auto& row : rows) {
    auto* label = CreateControl<QLabel>(this, row.labelId);
    label->setText(GetLanText(row.textId));
    label->setGeometry(20, y, 140, 24);
    *row.edit = CreateControl<QLineEdit>(this, row.editId);
    (*row.edit)->setGeometry(170, y, 210, 24);
    y += 34;
  }
  auto* ok = CreateControl<QPushButton>(this, IDOK);
  ok->setText(GetLanText(10293));
  ok->setGeometry(110, y + 10, 80, 28);
  ok->setDefault(true);
  auto* cancel = CreateControl<QPushButton>(this, IDCANCEL);
  cancel->setText(GetLanText(10294));
  cancel->setGeometry(210, y + 10, 80, 28);
  connect(ok, &QPushButton::clicked, this, &TAddTransSvrDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  // Five rows advance y by 170, so the buttons start 180 below the first row and 22 pixels stay
  // free under them.
  resize(client.width(), y + 60);
}

ServerFields TAddTransSvrDlg::Fields() const {
  return {m_name->text(), m_address->text(), m_port->text(), m_install->text(),
          m_webPort->text()};
}

ServerDuplicate TAddTransSvrDlg::CheckNewServerDuplicate(const QString& name,
                                                         const QString& address) {
  return FindServerDuplicate(ReadServerRows(), name, address);
}

void TAddTransSvrDlg::OnOK() {
  const ServerFields fields = Fields();
  // Only the first refusal is shown: the table is not read until the field checks pass, and the
  // port range is tested last.
  std::optional<ServerRefusal> refusal = CheckAddFields(fields);
  if (!refusal)
    refusal = DuplicateRefusal(CheckNewServerDuplicate(fields.name, fields.address));
  if (!refusal)
    refusal = CheckAddPortRange(fields);
  if (refusal) {
    ShowServerRefusal(*refusal);
    return;
  }
  done(IDOK);
}
