#include "servers/FenqFileServer.h"

#include "foundation/DebugTrace.h"

int CFenqFileServer::StartService(unsigned short port, const char*) {
  DebugTrace(u"File service on port %d: not available in this build\n", int(port));
  return 0;
}

int CFenqFileServer::StopService() { return 0; }
