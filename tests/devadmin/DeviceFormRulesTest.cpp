// The device form's decisions: its refusals in their order, the type of a typed-in device and of
// an edited one, the area name's refusals and the protocol entries.
#include "devadmin/DeviceFormRules.h"
#include "foundation/TypedName.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Passes every test except the stored name: Context reports "Gate" as held, so a case in add mode
// must rename the device before a later field can be reached.
DEVICE_FORM_FIELDS Good() { return {"Gate", "192.168.1.20", "8200", "80", "admin", "pw", "1"}; }

// The kept address and port and the edited name describe the row being edited. The three holder
// callbacks answer with whoever holds the value, and an empty string means it is free.
FORM_CONTEXT Context(bool add, const QString& kept = {}, const QString& edited = {}) {
  FORM_CONTEXT c;
  c.addMode = add;
  c.keptAddress = kept;
  c.editedName = edited;
  c.keptPort = "8200";
  // "Gate" is held here although it is also the edited device's name, so an edit passes only if
  // the rules spare the device's own name.
  c.nameHolder = [](const QString& name) {
    return name == "Stored" || name == "Gate" ? QString("Holder") : QString();
  };
  c.addressHolder = [](const QString& address, const QString& port) {
    return address == "10.0.0.9" && port == "8200" ? QString("Holder") : QString();
  };
  // Left by a device renamed or deleted since, and the edited device's own.
  c.folderHolder = [](const QString& name, const QString&, const QString&) {
    return name == "Moved7" || name == "Gate" ? "/disk/Normal/" + name : QString();
  };
  return c;
}

} // namespace

// Each case changes the accepted form and expects the first refusal met. The default refusal,
// written {}, means the form is accepted.
TEST(DeviceFormRules, RefusalsComeInTheirOrder) {
  struct Case {
    const char* what;
    std::function<void(DEVICE_FORM_FIELDS&)> change;
    bool add;
    FORM_REFUSAL expected;
  };
  const QString name33(33, 'n');
  // The length test counts characters as seen: 32 emoji take 64 QString units and still pass. 32
  // letters plus a slash break two rules at once, and the length refusal must win.
  const Case cases[] = {
      {"accepted edit of its own name", [](auto&) {}, false, {}},
      {"empty name", [](auto& f) { f.name.clear(); }, true, {10049, 0, 10122, 0, false}},
      {"blanks alone", [](auto& f) { f.name = "   "; }, true, {10049, 0, 10122, 0, false}},
      {"plain spaces around a free name are the folder's to drop",
       [](auto& f) { f.name = " Yard "; },
       true,
       {}},
      {"33 characters, before the character test",
       [&](auto& f) { f.name = QString(32, 'n') + "/"; },
       true,
       {11127, 0, 10292, 0, false}},
      {"illegal character",
       [](auto& f) { f.name = "a/b"; },
       true,
       {10701, 10538, 10292, 1157, false}},
      {"invisible character",
       [](auto& f) { f.name = u"Ga\u200Bte"_qs; },
       true,
       {kInvisibleCharsText, 10538, 10292, 1157, false}},
      {"32 characters as a person sees them",
       [](auto& f) { f.name = u"\U0001F600"_qs.repeated(32); },
       true,
       {}},
      {"stored name in add mode", [](auto&) {}, true, {10812, 0, 10292, 0, false, "Holder"}},
      {"a new device named after another's recordings",
       [](auto& f) { f.name = "Moved7"; },
       true,
       {10812, 0, 10292, 0, false, "/disk/Normal/Moved7", kFolderHeldText}},
      {"a rename onto another's recordings",
       [](auto& f) { f.name = "Moved7"; },
       false,
       {10812, 0, 10292, 0, false, "/disk/Normal/Moved7", kFolderHeldText}},
      {"empty address",
       [](auto& f) {
         // "Gate" would be refused as a stored name before the address was looked at, so this case
         // and the later ones take a free name.
         f.name = "New";
         f.address.clear();
       },
       true,
       {10063, 0, 10060, 0, false}},
      {"port 65536",
       [](auto& f) {
         f.name = "New";
         // One past the highest port, 65535.
         f.port = "65536";
       },
       true,
       {10062, 0, 10060, 0, false}},
      {"port -1",
       [](auto& f) {
         f.name = "New";
         f.port = "-1";
       },
       true,
       {10062, 0, 10060, 0, false}},
      {"port not a number",
       [](auto& f) {
         f.name = "New";
         // Must not be read as 80 by stopping at the first character that is no digit.
         f.port = "80x";
       },
       true,
       {10062, 0, 10060, 0, false}},
      {"stored address and port",
       [](auto& f) {
         f.name = "New";
         // The port stays at 8200 from Good, which completes the stored pair. This is the one
         // refusal here whose fifth value is true.
         f.address = "10.0.0.9";
       },
       true,
       {10820, 0, 10122, 0, true, "Holder"}},
      {"empty HTTP port",
       [](auto& f) {
         f.name = "New";
         // An empty HTTP port has its own text, 10075, while one out of range shares 10062 with
         // the device port.
         f.httpPort.clear();
       },
       true,
       {10075, 0, 10060, 0, false}},
      {"HTTP port 70000",
       [](auto& f) {
         f.name = "New";
         f.httpPort = "70000";
       },
       true,
       {10062, 0, 10060, 0, false}},
      {"empty user",
       [](auto& f) {
         f.name = "New";
         f.user.clear();
       },
       true,
       {10009, 0, 10060, 0, false}},
      {"illegal user",
       [](auto& f) {
         f.name = "New";
         // The apostrophe is refused in the user name, but the next case accepts it in the
         // password.
         f.user = "a'b";
       },
       true,
       {10701, 10542, 10292, 1135, false}},
      {"apostrophe in the password is fine",
       [](auto& f) {
         f.name = "New";
         f.password = "p'w";
       },
       true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DEVICE_FORM_FIELDS fields = Good();
    c.change(fields);
    // Add cases also get the edited name "Gate", and the stored name case still expects a refusal,
    // so add mode must ignore it.
    EXPECT_EQ(ValidateForm(fields, Context(c.add, "192.168.1.20", "Gate")), c.expected);
  }
}

TEST(DeviceFormRules, TheDuplicateAddressTestSparesTheEditedRow) {
  DEVICE_FORM_FIELDS fields = Good();
  fields.address = "10.0.0.9";
  // Kept address and kept port 8200 both equal the typed ones, so the pair is the row's own and
  // the holder doesn't count.
  EXPECT_EQ(ValidateForm(fields, Context(false, "10.0.0.9", "Gate")).text, 0)
      << "its own address and port";
  EXPECT_EQ(ValidateForm(fields, Context(false, "192.168.1.20", "Gate")).text, 10820)
      << "moved onto a stored address and port";
  fields.port = "8201";
  EXPECT_EQ(ValidateForm(fields, Context(false, "192.168.1.20", "Gate")).text, 0)
      << "same address, another port";
  // The address is unchanged but the port moves from 8201 to 8200. Comparing the address alone
  // would wrongly spare this row, so the exemption needs both to match.
  FORM_CONTEXT portMoved = Context(false, "10.0.0.9", "Gate");
  portMoved.keptPort = "8201";
  fields.port = "8200";
  EXPECT_EQ(ValidateForm(fields, portMoved).text, 10820)
      << "only the port moved, onto a stored camera";
}

TEST(DeviceFormRules, WithTheIpKindAnAddressThatIsNoneIsRefusedBeforeThePorts) {
  // A text of 0 means that the address passes. The form is still refused then, with 10062 for port
  // 70000, which proves that the check went on to the ports.
  struct Case {
    QString address;
    bool ipKind;
    int text;
  } cases[] = {{"999.1.1.1", true, 11641},       {"10.0.0", true, 11641},
               {"255.255.255.255", true, 11641}, {"0.0.0.0", true, 11641},
               {"192.168.1.20", true, 0},        {"999.1.1.1", false, 0},
               {"cam.example.test", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    DEVICE_FORM_FIELDS fields = Good();
    fields.name = "New";
    fields.address = c.address;
    fields.port = "70000"; // the address comes first
    FORM_CONTEXT context = Context(true);
    context.ipKind = c.ipKind;
    const FORM_REFUSAL refusal = ValidateForm(fields, context);
    EXPECT_EQ(refusal.text, c.text ? c.text : 10062);
    if (c.text) {
      EXPECT_EQ(refusal.caption, 10060);
    }
  }
}

TEST(DeviceFormRules, TypeOfATypedInDevice) {
  // answering holds the probes that would succeed, and tried the probes that must be asked, in
  // that order. Comparing both catches a needless login attempt even when the type comes out
  // right.
  struct Case {
    const char* what;
    AddressKind kind;
    QString address;
    bool own;
    PLATFORM_ANSWER platform;
    std::set<LoginProbe> answering;
    TYPE_DECISION expected;
    std::vector<LoginProbe> tried;
    // Defaults to false, so only the wizard cases at the end of the table name it.
    bool wizard = false;
  };
  using P = LoginProbe;
  // The full order outside the wizard. It is walked to the end only when Onvif answers or nothing
  // does.
  const std::vector<P> all = {P::HiDvr, P::Zelk, P::TutkP2P, P::Glnk, P::Onvif};
  // An expected decision lists the outcome, the type, the kind and the port. For an own domain the
  // platform's answer settles it without probes: P2P type 2 gives 288, type 0 gives 128, and its
  // port, such as 9000, is carried over. If the platform is silent the probes run and the port
  // stays 0. The first probe to answer wins, so HiDvr beats Zelk when both would, and with no
  // answer the type falls back to 64. The wizard skips Glnk, so a device that only Glnk would
  // reach also ends at 64.
  const Case cases[] = {
      {"IP: the combo",
       AddressKind::Ip,
       "10.1.2.3",
       false,
       {},
       {},
       {TypeOutcome::Decided, 18, 0, 0},
       {}},
      {"IP: broadcast is no address",
       AddressKind::Ip,
       "255.255.255.255",
       false,
       {},
       {},
       {TypeOutcome::NotAnAddress, -1, 0, 0},
       {}},
      {"own domain, P2P type",
       AddressKind::Domain,
       "cam.vorn.test",
       true,
       {true, "ok", 2, 9000},
       {},
       {TypeOutcome::Decided, 288, 3, 9000},
       {}},
      {"own domain, no P2P type",
       AddressKind::Domain,
       "cam.vorn.test",
       true,
       {true, "ok", 0, 8300},
       {},
       {TypeOutcome::Decided, 128, 3, 8300},
       {}},
      {"own domain unknown",
       AddressKind::Domain,
       "cam.vorn.test",
       true,
       {true, "domainnotexist", 0, 0},
       {},
       {TypeOutcome::UnknownDomain, -1, 0, 0},
       {}},
      {"own domain, platform silent: the probes",
       AddressKind::Domain,
       "cam.vorn.test",
       true,
       {},
       {P::Glnk},
       {TypeOutcome::Decided, 288, 3, 0},
       {P::HiDvr, P::Zelk, P::TutkP2P, P::Glnk}},
      {"HiDvr first",
       AddressKind::Domain,
       "dvr.example.test",
       false,
       {},
       {P::HiDvr, P::Zelk},
       {TypeOutcome::Decided, 16, 0, 0},
       {P::HiDvr}},
      {"ZELK",
       AddressKind::Domain,
       "ipc.example.test",
       false,
       {},
       {P::Zelk, P::Onvif},
       {TypeOutcome::Decided, 64, 0, 0},
       {P::HiDvr, P::Zelk}},
      {"TUTK P2P id",
       AddressKind::P2P,
       "VZ128-000001",
       false,
       {},
       {P::TutkP2P},
       {TypeOutcome::Decided, 128, 3, 0},
       {P::HiDvr, P::Zelk, P::TutkP2P}},
      {"ONVIF",
       AddressKind::Domain,
       "onvif.example.test",
       false,
       {},
       {P::Onvif},
       {TypeOutcome::Decided, 256, 1, 0},
       all},
      {"nothing answers",
       AddressKind::Domain,
       "none.example.test",
       false,
       {},
       {},
       {TypeOutcome::Decided, 64, 0, 0},
       all},
      // The wizard's manual insertion: an own domain is kind 2 and type 128, and no Glnk probe.
      {"wizard: own domain, P2P type",
       AddressKind::Domain,
       "cam.vorn.test",
       true,
       {true, "ok", 2, 9000},
       {},
       {TypeOutcome::Decided, 128, 2, 9000},
       {},
       true},
      {"wizard: only Glnk would answer",
       AddressKind::P2P,
       "VZ288-000001",
       false,
       {},
       {P::Glnk},
       {TypeOutcome::Decided, 64, 0, 0},
       {P::HiDvr, P::Zelk, P::TutkP2P, P::Onvif},
       true},
      {"wizard: own domain unknown",
       AddressKind::Domain,
       "cam.vorn.test",
       true,
       {true, "domainnotexist", 0, 0},
       {},
       {TypeOutcome::UnknownDomain, -1, 0, 0},
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, since the probe callback appends to it.
    std::vector<LoginProbe> tried;
    TYPE_QUERY query;
    query.kind = c.kind;
    // 18 is expected only in the first IP case, so a combo type leaking into a domain or P2P
    // decision would show up.
    query.comboType = 18;
    query.ownPlatform = c.own;
    query.platform = c.platform;
    query.wizard = c.wizard;
    query.probe = [&](LoginProbe p) {
      tried.push_back(p);
      return c.answering.count(p) != 0;
    };
    EXPECT_EQ(DecideDeviceType(c.address, query), c.expected);
    // Has to follow the decision, which fills tried through the callback. An empty list for the IP
    // cases means that no login was attempted.
    EXPECT_EQ(tried, c.tried);
  }
}

TEST(DeviceFormRules, AnEditKeepsTheTypeAndRefusesUnknownDomains) {
  TYPE_QUERY query;
  // A plain IP address keeps its stored type 16.
  EXPECT_EQ(DecideEditedType("10.0.0.1", 16, query).type, 16);
  EXPECT_EQ(DecideEditedType("cam.example.test", 128, query).type, 128)
      << "no answer and no login: the stored type stays";
  // The platform knows the domain and reports P2P type 0, yet the stored type stays: an edit asks
  // whether the domain exists, not what it is.
  query.platform = {true, "ok", 0, 0};
  EXPECT_EQ(DecideEditedType("cam.example.test", 128, query).type, 128);
  query.platform = {true, "domainnotexist", 0, 0};
  EXPECT_EQ(DecideEditedType("cam.example.test", 128, query).outcome, TypeOutcome::UnknownDomain);
}

TEST(DeviceFormRules, AreaNamesAndProtocolEntries) {
  // "DEPOT" is refused against "Depot", so stored area names are compared without regard to letter
  // case. With an empty list the same name is accepted.
  const QStringList stored = {"Yard", "Depot"};
  EXPECT_EQ(ValidateAreaName("", stored), (FORM_REFUSAL{10815, 0, 10122, 0, false}));
  // Same text as for an illegal device name, but with 10544 in second place, where the device form
  // has 10538.
  EXPECT_EQ(ValidateAreaName("a/b", stored), (FORM_REFUSAL{10701, 10544, 10292, 0, false}));
  EXPECT_EQ(ValidateAreaName(u"De\u200Bpot"_qs, stored),
            (FORM_REFUSAL{kInvisibleCharsText, 10544, 10292, 0, false}));
  EXPECT_EQ(ValidateAreaName(QString(33, 'a'), stored), (FORM_REFUSAL{11127, 0, 10292, 0, false}));
  EXPECT_EQ(ValidateAreaName("DEPOT", stored), (FORM_REFUSAL{10812, 0, 10292, 0, false}));
  EXPECT_EQ(ValidateAreaName("Depot", {}), FORM_REFUSAL{});

  // Indexed by combo position. The loop runs to kProtocolEntries, so a new protocol entry needs
  // its type added here, or the loop reads past the array.
  const int types[] = {64, 16, 18, 256, 20, 22};
  for (int i = 0; i < kProtocolEntries; ++i) {
    EXPECT_EQ(ProtocolTypeOfIndex(i), types[i]);
    // The fallback of -1 is no valid index, so a type missing from the table can't pass as found.
    EXPECT_EQ(ProtocolIndexOfType(types[i], -1), i);
  }
  // One past the last entry, index 5; it falls back to 64, the type of the first entry.
  EXPECT_EQ(ProtocolTypeOfIndex(6), 64);
  // 128 has no entry of its own, so the caller's fallback comes back.
  EXPECT_EQ(ProtocolIndexOfType(128, 4), 4);
  // An ONVIF name takes the second port, 8080, while the DVR name below takes the first, 8200.
  EXPECT_EQ(SuggestedDeviceName(256, "10.0.0.5", 8200, 8080), "ONVIF_10.0.0.5_8080");
  EXPECT_EQ(SuggestedDeviceName(16, "10.0.0.6", 8200, 80), "DVR_10.0.0.6_8200");
}
