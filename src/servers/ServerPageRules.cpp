/*
 * Checks the values of the two server pages and returns the number of the first refusing text, or
 * 0.
 */
#include "servers/ServerPageRules.h"

#include "foundation/LeadingNumber.h"
#include "servers/HttpService.h"

namespace {
bool IsPort(int port) { return port >= 1 && port <= 65535; }
} // namespace

int FileServerRefusal(bool enabled, const QString& portText) {
  if (enabled && portText.isEmpty())
    return 10910;
  if (!IsPort(LeadingDecimal(portText)))
    return 10062;
  return 0;
}

int HttpServerRefusal(const QString& home, int port, const QString& programDir) {
  // Tested first, because an empty path would otherwise be judged as the current folder.
  if (home.isEmpty())
    return 11141;
  if (!IsPort(port))
    return 10062;
  if (HttpHomeHoldsProgramFolder(home, programDir))
    return kHomeHoldsProgramText;
  return 0;
}
