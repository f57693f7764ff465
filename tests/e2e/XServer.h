#pragma once
// A virtual X server of the test's own (Xvfb on a free display), the input a person gives it
// (xdotool) and pictures of its screen: the server's own frame buffer, kept in a file. A dump of
// the root window (xwd) is no such picture: when it reads window by window, it paints a window's
// covered part, black, over the window above it, so a box over a dialog comes out black.

#include "support/WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

// The number of colours inside a rectangle of a picture (every third pixel each way).
// The screen of the whole-program runs, and the administrator's password they set at the first
// login (letters and digits, as the dialogs ask).
inline constexpr int kScreenWidth = 1280, kScreenHeight = 800;
inline constexpr char kPassword[] = "Secret17";

inline int Colours(const QImage& picture, const QRect& area) {
  QSet<QRgb> colours;
  for (int y = area.top(); y <= area.bottom(); y += 3)
    for (int x = area.left(); x <= area.right(); x += 3)
      colours.insert(picture.pixel(x, y));
  return int(colours.size());
}

class XServer {
public:
  XServer(int width, int height) {
    for (int n = 50; n < 400 && display_.isEmpty(); ++n) {
      const QString socket = QString("/tmp/.X11-unix/X%1").arg(n);
      if (QFileInfo::exists(QString("/tmp/.X%1-lock").arg(n)) || QFileInfo::exists(socket))
        continue;
      auto server = std::make_unique<QProcess>();
      server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      server->start("Xvfb", {QString(":%1").arg(n), "-screen", "0",
                             QString("%1x%2x24").arg(width).arg(height), "-nolisten", "tcp",
                             "-fbdir", frameBuffer_.path()});
      // Another server may take the display first: ours ends and the next one is tried. The
      // socket may be the other's, started at the same moment; the lock names its owner.
      const auto ours = [&] {
        QFile lock(QString("/tmp/.X%1-lock").arg(n));
        return lock.open(QIODevice::ReadOnly) &&
               lock.readAll().trimmed().toLongLong() == server->processId();
      };
      if (WaitUntil(
              [&] {
                return (QFileInfo::exists(socket) && ours()) ||
                       server->state() == QProcess::NotRunning;
              },
              10000) &&
          server->state() == QProcess::Running) {
        server_ = std::move(server);
        display_ = QString(":%1").arg(n);
      }
    }
  }
  ~XServer() {
    if (server_) {
      server_->terminate();
      server_->waitForFinished(5000);
    }
  }

  // Empty when no server could be started.
  QString Display() const { return display_; }

  // Runs xdotool with the arguments; its output, trimmed. ok: it ended with 0. Its steps wait for
  // the X server ("--sync"), which a loaded machine serves late: the time is this run's.
  QString Xdo(const QStringList& arguments, bool* ok = nullptr, int timeoutMs = kWaitMs) const {
    QProcess xdo;
    xdo.setProcessEnvironment(Environment());
    xdo.start("xdotool", arguments);
    const bool ended = xdo.waitForFinished(Scaled(timeoutMs));
    if (ok)
      *ok = ended && xdo.exitStatus() == QProcess::NormalExit && xdo.exitCode() == 0;
    return QString::fromUtf8(xdo.readAllStandardOutput()).trimmed();
  }
  bool XdoOk(const QStringList& arguments) const {
    bool ok = false;
    Xdo(arguments, &ok);
    return ok;
  }

  // Waits until a visible window has the name (or, with byClass, the window class), then gives
  // it the keyboard. A window found while it is still being mapped refuses the focus, so both
  // steps are tried again until the deadline; on failure the visible windows are printed.
  bool Focus(const QString& name, bool byClass = false, int timeoutMs = 30000) const {
    const QStringList search{"search", "--onlyvisible", byClass ? "--class" : "--name",
                             "^" + name + "$"};
    const bool focused = WaitUntil(
        [&] {
          bool ok = false;
          const QString id = Xdo(search, &ok, 5000).section('\n', 0, 0);
          if (!ok || id.isEmpty()) {
            QThread::msleep(100);
            return false;
          }
          bool done = false;
          Xdo({"windowfocus", "--sync", id}, &done, 5000);
          if (!done)
            QThread::msleep(200);
          return done;
        },
        timeoutMs);
    if (!focused)
      qWarning("no window \"%s\" took the focus; visible: %s", qPrintable(name),
               qPrintable(VisibleWindowNames().join(", ")));
    return focused;
  }
  QStringList VisibleWindowNames() const {
    QStringList names;
    for (const QString& id : Xdo({"search", "--onlyvisible", "--name", "."}).split('\n'))
      if (!id.isEmpty())
        names << Xdo({"getwindowname", id});
    return names;
  }
  bool Type(const QString& text) const { return XdoOk({"type", "--delay", "30", text}); }
  bool Key(const QString& key) const { return XdoOk({"key", key}); }
  bool Click(int x, int y) const {
    return XdoOk({"mousemove", "--sync", QString::number(x), QString::number(y), "click", "1"});
  }
  bool RightClick(int x, int y) const {
    return XdoOk({"mousemove", "--sync", QString::number(x), QString::number(y), "click", "3"});
  }
  bool DoubleClick(int x, int y) const {
    return XdoOk({"mousemove", "--sync", QString::number(x), QString::number(y), "click",
                  "--repeat", "2", "--delay", "80", "1"});
  }

  // Presses the left button at one point, moves by steps to the other and lets go there.
  bool Drag(QPoint from, QPoint to) const {
    QStringList arguments{
        "mousemove", "--sync", QString::number(from.x()), QString::number(from.y()),
        "mousedown", "1"};
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
      const QPoint at = from + (to - from) * i / kSteps;
      arguments << "sleep"
                << "0.1"
                << "mousemove"
                << "--sync" << QString::number(at.x()) << QString::number(at.y());
    }
    return XdoOk(arguments << "sleep"
                           << "0.1"
                           << "mouseup"
                           << "1");
  }

  // The whole screen as the server shows it; null when it cannot be read.
  QImage Screenshot() const {
    QFile screen(frameBuffer_.filePath("Xvfb_screen0"));
    return screen.open(QIODevice::ReadOnly) ? FromXwd(screen.readAll()) : QImage();
  }

  // Where the visible window with the name is on the screen; empty when there is none.
  QRect WindowRect(const QString& name) const {
    QRect place;
    const QString shell = Xdo(
        {"search", "--onlyvisible", "--name", "^" + name + "$", "getwindowgeometry", "--shell"});
    for (const QString& line : shell.split('\n')) {
      const int value = line.section('=', 1).toInt();
      if (line.startsWith("X="))
        place.moveLeft(value);
      else if (line.startsWith("Y="))
        place.moveTop(value);
      else if (line.startsWith("WIDTH="))
        place.setWidth(value);
      else if (line.startsWith("HEIGHT="))
        place.setHeight(value);
    }
    return place;
  }

  // A window dump of a 24-bit TrueColor screen: a big-endian header of 25 words, the window's
  // name, the colour map and the rows of 32-bit pixels.
  static QImage FromXwd(const QByteArray& dump) {
    if (dump.size() < 100)
      return {};
    const auto word = [&](int i) {
      return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(dump.constData()) + 4 * i);
    };
    const quint32 headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7),
                  bitsPerPixel = word(11), bytesPerLine = word(12), colours = word(19);
    const qint64 start = qint64(headerSize) + qint64(colours) * 12;
    if (bitsPerPixel != 32 || width == 0 || height == 0 || bytesPerLine < width * 4 ||
        start + qint64(bytesPerLine) * height > dump.size())
      return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uchar*>(dump.constData() + start) + y * bytesPerLine;
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
      for (quint32 x = 0; x < width; ++x)
        out[x] = 0xFF000000u | (byteOrder == 0 ? qFromLittleEndian<quint32>(row + 4 * x)
                                               : qFromBigEndian<quint32>(row + 4 * x));
    }
    return image;
  }

private:
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    return env;
  }

  QTemporaryDir frameBuffer_;
  std::unique_ptr<QProcess> server_;
  QString display_;
};
