#pragma once
// One running program per program folder. The first start holds a lock file in the program
// folder and listens on a local socket named after the folder; a later start finds the lock held
// and asks the running program, over that socket, to show itself.
//
// The socket lies in the user's runtime folder and only the user may connect to it. A lock or a
// socket left by a program that died is taken over; so is a lock whose process id now belongs to
// another program (ids are reused, after a reboot too). Where the folder takes no lock file (a full
// or read-only disk), listening on the socket is the claim. A program started by a restart waits,
// bounded, for the one that started it to let go of the folder.

#include <QObject>
#include <QString>

#include <memory>

class QDeadlineTimer;
class QLocalServer;
class QLockFile;

inline constexpr int kRestartWaitMs = 20000;

// Whether the live process that a lock names is this program: it runs this program's executable
// (empty when that cannot be read, as for another user's process), or the instance socket
// answers.
bool LockHolderIsThisProgram(const QString& holderExecutable, const QString& ownExecutable,
                             bool socketAnswers);
// The executable a process runs, as the system names it; empty when it cannot be read.
QString ProcessExecutable(qint64 pid);

class SingleInstance : public QObject {
  Q_OBJECT

public:
  explicit SingleInstance(const QString& programDir, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when no other program runs for the folder; this one then answers later starts. While
  // the program with process id previousPid holds the folder, waits up to waitMs for it to end.
  bool Claim(qint64 previousPid = 0, int waitMs = kRestartWaitMs);
  // Asks the running program to show itself; true once it confirmed within the time. Waits in
  // an event loop of its own, so a program in the same thread can answer.
  bool ActivateRunning(int timeoutMs = 3000);

  static QString ServerName(const QString& programDir);

signals:
  void activationRequested();

private:
  enum class Holder { Alive, Dead, Unknown };

  QString lockPath() const;
  bool heldBy(qint64 pid) const;
  Holder lockHolder() const;
  bool claimSocket(qint64 previousPid, const QDeadlineTimer& deadline);
  bool listen(const QString& name);
  static bool answers(const QString& name);
  static bool processAlive(qint64 pid);
  void onConnection();

  QString programDir_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};
