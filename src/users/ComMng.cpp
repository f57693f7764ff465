/*
 * Shows the serial line settings as combo boxes and passes the selection to the serial service.
 * The constructor fills the lists and preselects their first entries; OpenPort reads the boxes
 * back at the moment of opening, so it also works on the defaults when nobody has touched the
 * dialog. The dialog keeps no line settings apart from the boxes.
 */
#include "users/ComMng.h"

#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "users/LogServer.h"
#include "users/SerialService.h"
#include "users/UserDialogs.h"
#include "widgets/ColorStatic.h"
#include "widgets/DialogLook.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSerialPortInfo>

CComMng::CComMng(TSerialService* service, QWidget* parent)
    : CFramedDialog(parent), m_service(service), m_ports(CreateControl<QComboBox>(this, 16107)),
      m_baud(CreateControl<QComboBox>(this, 16369)),
      m_parity(CreateControl<QComboBox>(this, 16372)),
      m_dataBits(CreateControl<QComboBox>(this, 16373)),
      m_stopBits(CreateControl<QComboBox>(this, 16374)) {
  setObjectName(QStringLiteral("CComMng"));
  setWindowTitle(GetLanText(11242));
  for (QComboBox* box : {m_ports, m_baud, m_parity, m_dataBits, m_stopBits}) {
    box->setEditable(true);
    box->setMinimumWidth(160);
  }
  m_baud->addItems({"2400", "9600", "19200", "38400", "56000", "115200"});
  // The text is just a label: OpenPort casts the item data back to the QSerialPort enum, so an
  // added entry needs its enum value here.
  m_parity->addItem("NONE", int(QSerialPort::NoParity));
  m_parity->addItem("ODD", int(QSerialPort::OddParity));
  m_parity->addItem("EVEN", int(QSerialPort::EvenParity));
  m_dataBits->addItem("8", int(QSerialPort::Data8));
  m_dataBits->addItem("7", int(QSerialPort::Data7));
  m_dataBits->addItem("6", int(QSerialPort::Data6));
  m_stopBits->addItem("ONESTOPBIT", int(QSerialPort::OneStop));
  m_stopBits->addItem("ONE5STOPBITS", int(QSerialPort::OneAndHalfStop));
  m_stopBits->addItem("TWOSTOPBITS", int(QSerialPort::TwoStop));
  FillPortList();
  // Index 0 makes the order of the lists above the default line: 2400 baud, no parity, 8 data
  // bits, one stop bit.
  for (QComboBox* box : {m_baud, m_parity, m_dataBits, m_stopBits})
    box->setCurrentIndex(0);

  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  // Pairs of label control id and language text id, in the same row order as boxes below; reorder
  // both together or labels stand beside the wrong box.
  const int labels[][2] = {
      {16205, 11242}, {16206, 11243}, {16207, 11244}, {16208, 11245}, {16209, 11246}};
  QComboBox* boxes[] = {m_ports, m_baud, m_parity, m_dataBits, m_stopBits};
  for (int row = 0; row < 5; ++row) {
    grid->addWidget(MakeLabel(body, labels[row][0], labels[row][1]), row, 0);
    grid->addWidget(boxes[row], row, 1);
  }
  auto* open = MakeButton(body, 16210, 10293);
  grid->addWidget(open, 5, 1, Qt::AlignRight);
  connect(open, &QPushButton::clicked, this, [this] { OpenPort(true); });
  // Widens the body to at least 340 pixels; the 0 leaves the height alone, so a hint of 300 by 220
  // becomes 340 by 220.
  body->resize(body->sizeHint().expandedTo(QSize(340, 0)));
  SetContent(body);
}

QWidget* CComMng::GetDlgItem(int id) const { return FindDlgItem(this, id); }

int CComMng::FillPortList() {
  m_ports->clear();
  for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
    m_ports->addItem(port.portName());
  // Without ports the list is empty, this has no effect and the count returned is 0.
  m_ports->setCurrentIndex(0);
  return m_ports->count();
}

bool CComMng::OpenPort(bool chosen) {
  SerialLine line;
  // Baud is read as text, so a rate outside the list can be typed; text that is no number becomes
  // 0.
  line.baudRate = m_baud->currentText().trimmed().toInt();
  line.parity = QSerialPort::Parity(m_parity->currentData().toInt());
  line.stopBits = QSerialPort::StopBits(m_stopBits->currentData().toInt());
  line.dataBits = QSerialPort::DataBits(m_dataBits->currentData().toInt());
  bool opened = false;
  if (chosen) {
    opened = m_service->Open(m_ports->currentText().trimmed(), line);
  } else {
    // Stops at the first success and selects that port: if the first entry fails and the second
    // opens, i is 1 and the box shows the port in use. An empty list leaves opened false and is
    // reported like a failed open.
    for (int i = 0; i < m_ports->count() && !opened; ++i)
      if ((opened = m_service->Open(m_ports->itemText(i), line)))
        m_ports->setCurrentIndex(i);
  }
  if (!opened) {
    QString text;
    COperationTable::Global().GetText(60117, text);
    if (TreeContext().ShowInfo)
      TreeContext().ShowInfo(text, m_service->LastError());
    TLogServer::Instance().WriteLog(text, 6, 6);
  }
  hide();
  return opened;
}
