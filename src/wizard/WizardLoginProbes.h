#pragma once
// The wizard's login probes (one per device library, each giving the library's result code), the
// default login of devices found by search, and the login rule of each kind of the result list.
//
// The default user name and password are settings ("Wizard/DefaultUser",
// "Wizard/DefaultPassword") whose defaults are the devices' factory login; they are never traced
// or shown. Probes block for as long as the library's open takes: callers run them on workers.

#include "platform/WinTypes.h"

#include <QString>

// The code a probe gives when the device itself refused the user or password.
inline constexpr int kLoginRefusedByDevice = 0x10000001;

BOOL ProbeLoginZELK(const QString& host, int port, const QString& user, const QString& password,
                    int* error);
BOOL ProbeLoginHiDvr(const QString& host, int port, const QString& user, const QString& password,
                     int* error);
BOOL ProbeLoginTUTKP2P(const QString& id, const QString& user, const QString& password, int* error);
BOOL ProbeLoginOnvif(const QString& address, const QString& user, const QString& password,
                     int* error);
// The A3, A5 and A6 cameras (type 18, 20 or 22), whose logins the ZELK library carries.
BOOL ProbeLoginCameraFamily(int type, const QString& host, int port, const QString& user,
                            const QString& password, int* error);
BOOL ProbeLoginAccept(const QString&, const QString&, const QString&);

QString WizardDefaultUser();
QString WizardDefaultPassword();

enum class WizardProbe { Zelk, HiDvr, Onvif, TestZelk };

struct WizardLoginRule {
  WizardProbe probe = WizardProbe::TestZelk;
  int family = 0; // Zelk probes of the A3, A5 and A6 cameras: their type code
  QString user;
  QString password;
};

// The first rule whose text occurs in the kind label: VEZIDIVU, DVR, A3, ONVIF, A5, A6, else the
// plain ZELK test with the user name as password. The ZELK probe of the A3, A5 and A6 cameras
// logs in to a device of that family.
WizardLoginRule LoginRuleForKind(const QString& kindLabel);
// Runs the rule's probe on host and port (ONVIF: on serviceAddress when given, else on host and
// port);
// error receives the code (0 when the probe gives none).
BOOL RunLoginRule(const WizardLoginRule& rule, const QString& host, int port,
                  const QString& serviceAddress, int* error);
// The text of the status column: 11299 logged in, 11301 refused by the device, 11302 else.
int LoginOutcomeTextId(BOOL ok, int error);
