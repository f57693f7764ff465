#include "users/SerialService.h"

#include "device/DeviceBase.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeLinks.h"
#include "foundation/DebugTrace.h"

namespace {
TSerialService* g_service = nullptr;
} // namespace

TSerialService* SerialService() { return g_service; }
void RegisterSerialService(TSerialService* service) { g_service = service; }

bool DeliverSerialPiece(const QByteArray& piece) {
  IVideoGrid* grid = GetVideoGrid();
  IPreviewWnd* window = grid ? grid->SelectedPreviewWnd() : nullptr;
  auto* channel = dynamic_cast<CIDevice*>(window ? window->ShownChannel() : nullptr);
  CIDevice* device = channel ? channel->GetParentDevice() : nullptr;
  if (!device)
    return false;
  // The channel holds no connection of its own; its device sends the block for it, on its login
  // thread in the order the pieces came: a device slow to answer never holds the user interface.
  // The block is the task's own copy, shared with no buffer of the caller's.
  device->RunDeviceCall([device, block = QByteArray(piece.constData(), piece.size()),
                         number = long(channel->GetChannelNumber())]() mutable {
    return device->SetServerConfig(block.data(), static_cast<unsigned long>(block.size()), number);
  });
  return true;
}

TSerialService::TSerialService() {
  onPiece = [](const QByteArray& piece) { DeliverSerialPiece(piece); };
  m_pass.setSingleShot(true);
  m_pass.setInterval(kSerialPassMs);
  connect(&m_pass, &QTimer::timeout, this, [this] { Pass(); });
  connect(&m_port, &QSerialPort::readyRead, this, [this] {
    if (!m_pass.isActive())
      m_pass.start();
  });
}

TSerialService::~TSerialService() {
  if (g_service == this)
    g_service = nullptr;
}

bool TSerialService::Open(const QString& port, const SerialLine& line) {
  Close();
  m_port.setPortName(port);
  if (!m_port.open(QIODevice::ReadWrite)) {
    m_error = m_port.errorString();
    DebugTrace(u"Serial port %s not opened: %s\n", port, m_error);
    return false;
  }
  if (!m_port.setBaudRate(line.baudRate) || !m_port.setParity(line.parity) ||
      !m_port.setStopBits(line.stopBits) || !m_port.setDataBits(line.dataBits)) {
    m_error = m_port.errorString();
    DebugTrace(u"Serial port %s refuses its settings: %s\n", port, m_error);
    m_port.close();
    return false;
  }
  m_error.clear();
  return true;
}

void TSerialService::Close() {
  m_pass.stop();
  if (m_port.isOpen())
    m_port.close();
}

void TSerialService::Pass() {
  while (m_port.isOpen() && m_port.bytesAvailable() > 0) {
    const QByteArray piece = m_port.read(kSerialPieceBytes);
    if (piece.size() >= 2 && onPiece)
      onPiece(piece);
  }
}
