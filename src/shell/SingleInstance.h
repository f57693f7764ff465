#pragma once
// One running program per program folder. The first start holds a lock file in the program
// folder and listens on a local socket named after the folder; a later start finds the lock held
// and asks the running program, over that socket, to show itself.
//
// The socket lies in the user's runtime folder and only the user may connect to it. A lock left
// by a program that died is taken over.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject {
  Q_OBJECT

public:
  explicit SingleInstance(const QString& programDir, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when no other program runs for the folder; this one then answers later starts.
  bool Claim();
  // Asks the running program to show itself; true once it confirmed within the time. Waits in
  // an event loop of its own, so a program in the same thread can answer.
  bool ActivateRunning(int timeoutMs = 3000);

  static QString ServerName(const QString& programDir);

signals:
  void activationRequested();

private:
  void onConnection();

  QString programDir_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};
