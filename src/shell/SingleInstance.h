#pragma once
// One running program per program folder. The first start holds a lock that the kernel keeps on
// the folder for the life of the process (an advisory lock, taken without waiting), and listens on
// a local socket named after the folder; a later start finds the lock held and asks the running
// program, over that socket, to show itself.
//
// The lock judges no process id, file content or time: it goes when its program ends in any way
// (a kill, a crash), so no stale lock, reused process id or race lets two programs run or blocks a
// start, and it needs no write, so a full or read-only disk holds it too. The socket only raises
// the running window; a socket left by a program that died is replaced by the lock's next holder.
// The socket lies in the user's runtime folder and only the user may connect to it. A program
// started by a restart waits, bounded, for the one that started it to let go of the folder.

#include <QObject>
#include <QString>

class QLocalServer;

inline constexpr int kRestartWaitMs = 20000;

class SingleInstance : public QObject {
  Q_OBJECT

public:
  explicit SingleInstance(const QString& programDir, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when no other program runs for the folder; this one then answers later starts. While
  // the folder is held and the process previousPid (the one that restarted this one) exists, in
  // whatever state, waits up to waitMs for the folder.
  bool Claim(qint64 previousPid = 0, int waitMs = kRestartWaitMs);
  // Asks the running program to show itself; true once it confirmed within the time. Waits in
  // an event loop of its own, so a program in the same thread can answer.
  bool ActivateRunning(int timeoutMs = 3000);

  static QString ServerName(const QString& programDir);

signals:
  void activationRequested();

private:
  bool lockFolder();
  bool listen(const QString& name);
  static bool processExists(qint64 pid);
  void onConnection();

  QString programDir_;
  int lock_ = -1; // the folder, open while this program holds it
  QLocalServer* server_ = nullptr;
};
