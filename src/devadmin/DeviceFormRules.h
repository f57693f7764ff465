#pragma once
// The decisions of the device form and of a device addition, without widgets or network: the
// protocol entries, the form's refusals in their order, and the device type that an address
// kind, the platform's answer and the login probes give.

#include <QString>
#include <QStringList>

#include <functional>

enum class AddressKind { Ip, Domain, P2P };

inline constexpr int kProtocolEntries = 6;
inline constexpr int kFolderHeldText = 13871; // "The folder %s holds the recordings of ..."
// The type code of a protocol entry; 64 for any other index.
int ProtocolTypeOfIndex(int index);
// The entry that shows a type; fallback for a type without one.
int ProtocolIndexOfType(int type, int fallback);
// "VEZIDIVU", "DVR", "A3", "ONVIF", "A5", "A6": the kind of an entry in suggested names.
QString ProtocolKindLiteral(int index);
// The name suggested for a found device: kind, address and port joined by "_".
QString SuggestedDeviceName(int type, const QString& address, int port, int httpPort);

// A dotted IPv4 text that CheckIpAddress accepts (and that is not 0.0.0.0).
bool IsDottedAddress(const QString& address);
// A port text: decimal digits with a value up to 65535.
bool IsPortText(const QString& text);

struct DEVICE_FORM_FIELDS {
  QString name;
  QString address;
  QString port;
  QString httpPort;
  QString user;
  QString password;
  QString channels;
};

// One refusal: the message (prefix text, then text), its caption, the control that takes the
// focus, and whether the address goes back to the kept one. text 0: accepted.
struct FORM_REFUSAL {
  int text = 0;
  int prefix = 0;
  int caption = 0;
  int focus = 0;
  bool restoreAddress = false;
  // The sentence that says which device holds a taken name or camera, or the folder's name
  QString holder = {};
  int holderText = 0; // the text that names the folder holder; 0: holder is the sentence itself
  friend bool operator==(const FORM_REFUSAL&, const FORM_REFUSAL&) = default;
};

struct FORM_CONTEXT {
  bool addMode = true;
  bool ipKind = false; // the IP-address kind is chosen: the address must be a dotted IPv4 text
  QString keptAddress;
  QString keptPort;   // edit mode: the port loaded with the device
  QString editedName; // the edited device's name: free in edit mode
  // The sentence that says which device holds the name or the camera at address and port
  // (IdentityHolderSentence); empty when none does.
  std::function<QString(const QString& name)> nameHolder;
  std::function<QString(const QString& address, const QString& port)> addressHolder;
  // The folder of that name that holds another device's recordings (not all recorded by the
  // camera at address and port); empty when none does.
  std::function<QString(const QString& name, const QString& address, const QString& port)>
      folderHolder;
};

// The tests of the form in their order; the first that fails.
FORM_REFUSAL ValidateForm(const DEVICE_FORM_FIELDS& fields, const FORM_CONTEXT& context);

// The login probes of a typed-in domain or P2P id, in the order they are tried.
enum class LoginProbe { HiDvr, Zelk, TutkP2P, Glnk, Onvif };

// What the platform said of an own domain (GetDeviceInfoByDomain).
struct PLATFORM_ANSWER {
  bool answered = false;
  QString status;
  int p2pType = 0;
  int dataPort = 0;
};

struct TYPE_QUERY {
  AddressKind kind = AddressKind::Ip;
  int comboType = 64;
  bool ownPlatform = false;              // IsOwnPlatformDomain
  PLATFORM_ANSWER platform;              // asked only for an own domain
  std::function<bool(LoginProbe)> probe; // true when the probe logs in
  // The wizard's manual insertion: an own domain is stored as kind 2 and type 128, and no
  // Glnk probe is tried.
  bool wizard = false;
};

enum class TypeOutcome { Decided, UnknownDomain, NotAnAddress };

struct TYPE_DECISION {
  TypeOutcome outcome = TypeOutcome::Decided;
  int type = 64;
  int hostKind =
      0; // 0 address or probed host, 1 ONVIF, 2 own domain (wizard), 3 P2P id or own domain
  int dataPort = 0; // the platform's data port, 0 when the form's port stays
  friend bool operator==(const TYPE_DECISION&, const TYPE_DECISION&) = default;
};

// The type of a device being added, for an address that passed the form.
TYPE_DECISION DecideDeviceType(const QString& address, const TYPE_QUERY& query);

// The type an edit stores: always the current one; a domain that the platform does not know is
// refused.
TYPE_DECISION DecideEditedType(const QString& address, int currentType, const TYPE_QUERY& query);

// The tests of an area name in their order (the area dialog) beside the stored names.
FORM_REFUSAL ValidateAreaName(const QString& name, const QStringList& storedNames);
