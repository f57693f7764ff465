#pragma once
// The checks of the transfer-server dialogs, as plain functions: which refusal a set of typed
// fields gets, and whether a name or address is taken by another server.

#include <QString>

#include <optional>
#include <vector>

// The label of a server's address. The text the dialogs once took here is the notification
// port's label on the settings page.
inline constexpr int kServerAddressText = 13040;

// A name longer than this is refused; the page's name field takes no more.
inline constexpr int kServerNameMax = 32;

// The five fields as typed.
struct ServerFields {
  QString name;
  QString address;
  QString port;
  QString installSpace;
  QString webPort;
};

// A refusal: the text (followed directly by the second text when there is one) and the caption.
struct ServerRefusal {
  int text = 0;
  int caption = 0;
  int secondText = 0;
  bool operator==(const ServerRefusal&) const = default;
};

// The add dialog's checks, in its order, up to the duplicate test; then the port range (the
// caller runs the duplicate test between the two).
std::optional<ServerRefusal> CheckAddFields(const ServerFields& fields);
std::optional<ServerRefusal> CheckAddPortRange(const ServerFields& fields);
// The page's checks of a changed server before its duplicate test.
std::optional<ServerRefusal> CheckModifyFields(const ServerFields& fields);

enum ServerDuplicate { kNoDuplicate = 0, kDuplicateName = -2, kDuplicateAddress = -3 };

struct ServerRow {
  int svrId = 0;
  QString name;
  QString address;
};
// Rows in SvrID order; the first row with the name (exact, case-sensitive) or else the address
// decides. The row of skipId (a server compared with itself) takes no part.
ServerDuplicate FindServerDuplicate(const std::vector<ServerRow>& rows, const QString& name,
                                    const QString& address, int skipId = -1);
// The refusal of a duplicate; none for kNoDuplicate.
std::optional<ServerRefusal> DuplicateRefusal(ServerDuplicate duplicate);

// Transfer servers reroute every device's video: only administrators manage them.
bool MayManageStreamServers(int userLevel);
