/*
 * Gives the different device libraries one form of login test and picks the test for a label of
 * the result list. LoginRuleForKind turns the label into a rule, RunLoginRule carries the rule out
 * through one of the probes, and LoginOutcomeTextId turns the result into a text for the page. The
 * probes share Finish, which translates the refusal code, so callers compare against a single
 * constant whatever the library.
 */
#include "wizard/WizardLoginProbes.h"

#include "adapters/DevsimSession.h"
#include "adapters/LoginProbes.h"
#include "adapters/OnvifSdk.h"
#include "platform/SettingsStore.h"

namespace {

// The library's refusal in the code the wizard's callers know.
BOOL Finish(int accepted, int code, int* error) {
  // The code is passed on for accepted logins too, and codes other than the refusal go through
  // unchanged. A null error is allowed here, but not in RunLoginRule, which writes to it at once.
  if (error)
    *error = code == DevsimError::LoginRefused ? kLoginRefusedByDevice : code;
  return accepted ? TRUE : FALSE;
}

} // namespace

BOOL ProbeLoginZELK(const QString& host, int port, const QString& user, const QString& password,
                    int* error) {
  int code = 0;
  const int accepted = TestLoginZELK(host, port, user, password, &code);
  return Finish(accepted, code, error);
}

BOOL ProbeLoginHiDvr(const QString& host, int port, const QString& user, const QString& password,
                     int* error) {
  int code = 0;
  const int accepted = TestLoginHiDvr(host, port, user, password, &code);
  return Finish(accepted, code, error);
}

BOOL ProbeLoginTUTKP2P(const QString& id, const QString& user, const QString& password,
                       int* error) {
  int code = 0;
  const int accepted = TestLoginTUTKP2P(id, user, password, &code);
  return Finish(accepted, code, error);
}

BOOL ProbeLoginOnvif(const QString& address, const QString& user, const QString& password,
                     int* error) {
  int code = 0;
  const int accepted = TestLoginOnvif(address, user, password, &code);
  return Finish(accepted, code, error);
}

BOOL ProbeLoginCameraFamily(int type, const QString& host, int port, const QString& user,
                            const QString& password, int* error) {
  int code = 0;
  const int accepted = TestLoginCameraFamily(type, host, port, user, password, &code);
  return Finish(accepted, code, error);
}

BOOL ProbeLoginAccept(const QString&, const QString&, const QString&) { return TRUE; }

QString WizardDefaultUser() {
  return SettingsStore::value(QStringLiteral("Wizard/DefaultUser"), QStringLiteral("qorte"))
      .toString();
}

QString WizardDefaultPassword() {
  return SettingsStore::value(QStringLiteral("Wizard/DefaultPassword"), QStringLiteral("907135"))
      .toString();
}

// The table order decides when a label holds several of the texts: one with both A3 and ONVIF
// takes the A3 rule, because that row comes first. The comparison is case-sensitive. An A5 label
// gives the Zelk probe with family 20 and an empty password.
WizardLoginRule LoginRuleForKind(const QString& kind) {
  enum Password { UserName, Default, Empty };
  struct Row {
    const char* text;
    WizardProbe probe;
    int family;
    Password password;
  };
  static constexpr Row kRules[] = {
      {"VEZIDIVU", WizardProbe::Zelk, 0, UserName}, {"DVR", WizardProbe::HiDvr, 0, Default},
      {"A3", WizardProbe::Zelk, 18, Default},       {"ONVIF", WizardProbe::Onvif, 0, Default},
      {"A5", WizardProbe::Zelk, 20, Empty},         {"A6", WizardProbe::Zelk, 22, Empty},
  };
  Row chosen{"", WizardProbe::TestZelk, 0, UserName};
  for (const Row& row : kRules)
    if (kind.contains(QLatin1String(row.text))) {
      chosen = row;
      break;
    }
  WizardLoginRule rule;
  rule.probe = chosen.probe;
  rule.family = chosen.family;
  rule.user = WizardDefaultUser();
  rule.password = chosen.password == UserName  ? rule.user
                  : chosen.password == Default ? WizardDefaultPassword()
                                               : QString();
  return rule;
}

// A family other than 0 sends a Zelk rule to the camera probe. The plain test has no code to give,
// so error stays 0 after a failed login; LoginOutcomeTextId then answers 11302, and the batch add
// does not open its correction dialog.
BOOL RunLoginRule(const WizardLoginRule& rule, const QString& host, int port,
                  const QString& serviceAddress, int* error) {
  *error = 0;
  switch (rule.probe) {
  case WizardProbe::Zelk:
    if (rule.family)
      return ProbeLoginCameraFamily(rule.family, host, port, rule.user, rule.password, error);
    return ProbeLoginZELK(host, port, rule.user, rule.password, error);
  case WizardProbe::HiDvr: return ProbeLoginHiDvr(host, port, rule.user, rule.password, error);
  case WizardProbe::Onvif:
    return ProbeLoginOnvif(serviceAddress.isEmpty() ? OnvifServiceAddress(host, port)
                                                    : serviceAddress,
                           rule.user, rule.password, error);
  case WizardProbe::TestZelk: break;
  }
  return TestLoginZELK(host, port, rule.user, rule.password) ? TRUE : FALSE;
}

int LoginOutcomeTextId(BOOL ok, int error) {
  if (ok)
    return 11299;
  return error == kLoginRefusedByDevice ? 11301 : 11302;
}
