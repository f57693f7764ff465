#pragma once
// The file service the main frame starts when it is enabled. The service itself is not part of
// this program yet: starting it opens no port and reports failure (0).

#include <QByteArray>

class CFenqFileServer {
public:
  int StartService(unsigned short port, const char* folder);
  int StopService();
  bool IsRunning() const { return false; }
};
