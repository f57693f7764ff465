#pragma once
// The serial-port pass-through: one port, owned by the main frame, whose received bytes go as a
// configuration block to the device of the channel in the selected preview window.
//
// The port is read on the user-interface thread: bytes that arrive start a pass 100 ms later,
// which hands on what is waiting in pieces of at most 256 bytes; a piece of fewer than 2 bytes
// is dropped. With no selected window, or one that shows no channel, the bytes are dropped.

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <functional>

inline constexpr int kSerialPieceBytes = 256;
inline constexpr int kSerialPassMs = 100;

struct SerialLine {
  qint32 baudRate = 9600;
  QSerialPort::Parity parity = QSerialPort::NoParity;
  QSerialPort::StopBits stopBits = QSerialPort::OneStop;
  QSerialPort::DataBits dataBits = QSerialPort::Data8;
};

// Hands a piece to the device of the selected window's channel, which sends it on its login
// thread; false when it went nowhere.
bool DeliverSerialPiece(const QByteArray& piece);

class TSerialService : public QObject {
public:
  TSerialService();
  ~TSerialService() override;

  // Opens the port (a name or a device path), closing one that is open; false when it cannot be
  // opened with the settings, and LastError says why.
  bool Open(const QString& port, const SerialLine& line);
  void Close();
  bool IsOpen() const { return m_port.isOpen(); }
  QString PortName() const { return m_port.portName(); }
  QString LastError() const { return m_error; }

  // Where the pieces go; DeliverSerialPiece unless tests say otherwise.
  std::function<void(const QByteArray&)> onPiece;

private:
  void Pass();

  QSerialPort m_port;
  QTimer m_pass;
  QString m_error;
};

// The service of the running program; null before the main frame creates it.
TSerialService* SerialService();
void RegisterSerialService(TSerialService* service);
