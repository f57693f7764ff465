/*
 * Turns typed fields, an address and probe results into plain values that a caller shows or
 * stores: a FORM_REFUSAL made of text ids, or a TYPE_DECISION. Whatever needs stored devices or a
 * login comes in as a function inside FORM_CONTEXT or TYPE_QUERY, and one that is not set is
 * skipped. The validators return at the first test that fails, so the order of the tests decides
 * which message the user sees.
 */
#include "devadmin/DeviceFormRules.h"

#include "events/DiskRules.h"
#include "foundation/TypedName.h"
#include "foundation/Validators.h"

#include <array>

namespace {

struct PROTOCOL_ENTRY {
  int type;
  const char* kind;
};

// The position is the index that the protocol functions take and give: index 3 is type 256.
// kProtocolEntries must equal the number of rows; a larger value would leave entries with type 0
// and a null kind.
constexpr std::array<PROTOCOL_ENTRY, kProtocolEntries> kProtocols = {{
    {64, "VEZIDIVU"},
    {16, "DVR"},
    {18, "A3"},
    {256, "ONVIF"},
    {20, "A5"},
    {22, "A6"},
}};

constexpr int kNameMax = 32;
constexpr int kUserNameControl = 1135;
constexpr int kNameControl = 1157;

FORM_REFUSAL Refuse(int text, int caption, int prefix = 0, int focus = 0) {
  return {text, prefix, caption, focus, false};
}

// Plain spaces around a name are kept as typed and dropped from its folder name; the other blanks
// are the rule's to refuse.
QString WithoutPlainSpacesAround(const QString& name) {
  // "  cam 1 " gives first 2 and last 7, hence "cam 1"; for a name of spaces alone first meets
  // last and the result is empty.
  qsizetype first = 0, last = name.size();
  while (first < last && name[first] == u' ')
    ++first;
  while (last > first && name[last - 1] == u' ')
    --last;
  return name.mid(first, last - first);
}

// The characters and the length of a typed name, the prefix naming its field.
FORM_REFUSAL NameRefusal(const QString& typed, int prefix, int focus = 0) {
  switch (JudgeTypedName(WithoutPlainSpacesAround(typed), kNameMax)) {
  case NameFault::Illegal: return Refuse(10701, 10292, prefix, focus);
  case NameFault::Invisible: return Refuse(kInvisibleCharsText, 10292, prefix, focus);
  case NameFault::TooLong: return Refuse(11127, 10292);
  case NameFault::None: break;
  }
  return {};
}

} // namespace

int ProtocolTypeOfIndex(int index) {
  return index >= 0 && index < kProtocolEntries ? kProtocols[size_t(index)].type : 64;
}

int ProtocolIndexOfType(int type, int fallback) {
  for (int i = 0; i < kProtocolEntries; ++i)
    if (kProtocols[size_t(i)].type == type)
      return i;
  // Types 128 and 288, which DecideDeviceType can give, have no entry and end here.
  return fallback;
}

QString ProtocolKindLiteral(int index) {
  return QString::fromLatin1(
      kProtocols[size_t(index >= 0 && index < kProtocolEntries ? index : 0)].kind);
}

QString SuggestedDeviceName(int type, const QString& address, int port, int httpPort) {
  return QStringLiteral("%1_%2_%3")
      .arg(ProtocolKindLiteral(ProtocolIndexOfType(type, 0)), address)
      .arg(type == 256 ? httpPort : port);
}

bool IsDottedAddress(const QString& address) {
  return CheckIpAddress(address) == 0 && address != QLatin1String("0.0.0.0");
}

bool IsPortText(const QString& text) {
  bool number = false;
  const uint value = text.toUInt(&number);
  // toUInt takes a leading plus sign, hence the extra test. "0" and "65535" pass; "65536", "-1"
  // and an empty text do not.
  return number && !text.startsWith('+') && value <= 65535;
}

// folderHolder is called before the address and port are tested and must cope with empty or
// non-numeric text; addressHolder gets a port that IsPortText has accepted.
FORM_REFUSAL ValidateForm(const DEVICE_FORM_FIELDS& f, const FORM_CONTEXT& c) {
  if (WithoutPlainSpacesAround(f.name).isEmpty())
    return Refuse(10049, 10122);
  // The form tells a long name before its characters.
  if (VisibleLength(f.name) > kNameMax)
    return Refuse(11127, 10292);
  if (const FORM_REFUSAL refusal = NameRefusal(f.name, 10538, kNameControl); refusal.text)
    return refusal;
  // Folder names are compared, not the typed texts, so an edit that leaves the folder name the
  // same skips both the name and the folder look-up.
  const bool ownName = !c.addMode && DeviceFolderName(f.name) == DeviceFolderName(c.editedName);
  if (const QString holder = !ownName && c.nameHolder ? c.nameHolder(f.name) : QString();
      !holder.isEmpty()) {
    FORM_REFUSAL refusal = Refuse(10812, 10292);
    refusal.holder = holder;
    return refusal;
  }
  // Recordings left under the name would count as this device's.
  if (const QString folder = !ownName && c.folderHolder ? c.folderHolder(f.name, f.address, f.port) : QString();
      !folder.isEmpty()) {
    FORM_REFUSAL refusal = Refuse(10812, 10292);
    refusal.holder = folder;
    refusal.holderText = kFolderHeldText;
    return refusal;
  }
  if (f.address.isEmpty())
    return Refuse(10063, 10060);
  if (c.ipKind && !IsDottedAddress(f.address))
    return Refuse(11641, 10060);
  if (!IsPortText(f.port))
    return Refuse(10062, 10060);
  // An edit that moves the device to another port may name another stored camera as well.
  const bool moved = c.addMode || f.address != c.keptAddress || f.port != c.keptPort;
  if (const QString holder =
          moved && c.addressHolder ? c.addressHolder(f.address, f.port) : QString();
      !holder.isEmpty()) {
    FORM_REFUSAL refusal = Refuse(10820, 10122);
    refusal.restoreAddress = true;
    refusal.holder = holder;
    return refusal;
  }
  if (f.httpPort.isEmpty())
    return Refuse(10075, 10060);
  if (!IsPortText(f.httpPort))
    return Refuse(10062, 10060);
  if (f.user.isEmpty())
    return Refuse(10009, 10060);
  if (HasIllegalChars(f.user))
    return Refuse(10701, 10292, 10542, kUserNameControl);
  return {};
}

// An IP address takes the combo's type without a probe. For an own domain the platform's answer
// comes before the probes: outside the wizard, p2pType 1 with dataPort 8101 gives type 288, host
// kind 3 and port 8101, and p2pType 0 gives type 128.
TYPE_DECISION DecideDeviceType(const QString& address, const TYPE_QUERY& q) {
  if (q.kind == AddressKind::Ip) {
    if (!IsDottedAddress(address))
      return {TypeOutcome::NotAnAddress, -1, 0, 0};
    return {TypeOutcome::Decided, q.comboType, 0, 0};
  }
  if (q.ownPlatform && q.platform.answered) {
    if (q.platform.status == QLatin1String("domainnotexist"))
      return {TypeOutcome::UnknownDomain, -1, 0, 0};
    if (q.wizard)
      return {TypeOutcome::Decided, 128, 2, q.platform.dataPort};
    return {TypeOutcome::Decided, q.platform.p2pType != 0 ? 288 : 128, 3, q.platform.dataPort};
  }
  // A platform that does not answer leaves the domain to the probes.
  struct STEP {
    LoginProbe probe;
    int type;
    int hostKind;
  };
  // The order matters, as the first probe that logs in wins: a device answering both HiDvr and
  // Onvif becomes type 16, not 256.
  static constexpr STEP kSteps[] = {{LoginProbe::HiDvr, 16, 0},
                                    {LoginProbe::Zelk, 64, 0},
                                    {LoginProbe::TutkP2P, 128, 3},
                                    {LoginProbe::Glnk, 288, 3},
                                    {LoginProbe::Onvif, 256, 1}};
  for (const STEP& step : kSteps)
    if (!(q.wizard && step.probe == LoginProbe::Glnk) && q.probe && q.probe(step.probe))
      return {TypeOutcome::Decided, step.type, step.hostKind, 0};
  // Without a successful probe the device is still accepted, as type 64.
  return {TypeOutcome::Decided, 64, 0, 0};
}

TYPE_DECISION DecideEditedType(const QString& address, int currentType, const TYPE_QUERY& q) {
  if (IsDottedAddress(address))
    return {TypeOutcome::Decided, currentType, 0, 0};
  // ownPlatform is not read here, so the caller must leave answered false for a domain the
  // platform was not asked about.
  if (q.platform.answered) {
    if (q.platform.status == QLatin1String("domainnotexist"))
      return {TypeOutcome::UnknownDomain, -1, 0, 0};
    return {TypeOutcome::Decided, currentType, 0, 0};
  }
  // Whether or not a probe answers, the stored type stays: a type of -1 would leave the device
  // without a class at the next start.
  return {TypeOutcome::Decided, currentType, 0, 0};
}

FORM_REFUSAL ValidateAreaName(const QString& name, const QStringList& storedNames) {
  if (WithoutPlainSpacesAround(name).isEmpty())
    return Refuse(10815, 10122);
  if (const FORM_REFUSAL refusal = NameRefusal(name, 10544); refusal.text)
    return refusal;
  // An area being renamed needs its own name left out of storedNames, or keeping it would be
  // refused as taken.
  if (HasSameName(storedNames, name))
    return Refuse(10812, 10292);
  return {};
}
