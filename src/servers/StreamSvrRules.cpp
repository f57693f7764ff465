#include "servers/StreamSvrRules.h"

#include "foundation/LeadingNumber.h"
#include "foundation/Validators.h"
#include "users/UserRights.h"

namespace {

bool PortInRange(const QString& text) {
  const int port = LeadingDecimal(text);
  return port >= 1 && port <= 65535;
}

// The add dialog and the page check in the same order; the dialog also limits the name's length,
// the page tests the port's range among these checks, the dialog after its duplicate test.
std::optional<ServerRefusal> CheckFields(const ServerFields& f, bool adding) {
  if (f.name.isEmpty())
    return ServerRefusal{10049, 10122};
  if (HasIllegalChars(f.name))
    return ServerRefusal{10538, 10292, 10701};
  if (adding && f.name.size() > kServerNameMax)
    return ServerRefusal{11127, 10292};
  if (f.address.isEmpty())
    return ServerRefusal{10898, 10122};
  if (CheckIpAddress(f.address) != 0)
    return ServerRefusal{10063, 10060};
  if (f.port.isEmpty())
    return ServerRefusal{10899, 10122};
  // Text and caption as the page has always shown them.
  if (!adding && !PortInRange(f.port))
    return ServerRefusal{10899, 10062};
  if (f.webPort.isEmpty())
    return ServerRefusal{10075, 10060};
  return std::nullopt;
}

} // namespace

std::optional<ServerRefusal> CheckAddFields(const ServerFields& f) { return CheckFields(f, true); }

std::optional<ServerRefusal> CheckAddPortRange(const ServerFields& f) {
  if (!PortInRange(f.port))
    return ServerRefusal{10062, 10122};
  return std::nullopt;
}

std::optional<ServerRefusal> CheckModifyFields(const ServerFields& f) {
  return CheckFields(f, false);
}

ServerDuplicate FindServerDuplicate(const std::vector<ServerRow>& rows, const QString& name,
                                    const QString& address, int skipId) {
  for (const ServerRow& row : rows) {
    if (row.svrId == skipId)
      continue;
    if (row.name == name)
      return kDuplicateName;
    if (row.address == address)
      return kDuplicateAddress;
  }
  return kNoDuplicate;
}

std::optional<ServerRefusal> DuplicateRefusal(ServerDuplicate duplicate) {
  switch (duplicate) {
  case kDuplicateName: return ServerRefusal{11094, 10122};
  case kDuplicateAddress: return ServerRefusal{10820, 10122};
  case kNoDuplicate: break;
  }
  return std::nullopt;
}

bool MayManageStreamServers(int userLevel) { return userLevel == kAdministratorLevel; }
