#pragma once
// The decisions of the wizard's device additions and of its frame, without widgets or network:
// what a found device of a kind becomes in the batch add, what the correction dialog is given
// when its default login is refused, which probe the manual add dialog runs for an address, and
// where Next and Back lead.

#include "devadmin/FoundDeviceRules.h" // DefaultsOfType, the rule the manual add dialog follows
#include "wizard/WizardLoginProbes.h"

#include <QString>

// A found device as the batch add stores it.
struct FOUND_DEVICE_PLAN {
  int type = 4;
  QString name;
  WizardLoginRule login;
};

// The first kind rule whose text occurs in the kind label decides type, name and login. ONVIF
// names carry the web port, every other kind its data port.
FOUND_DEVICE_PLAN PlanFoundDevice(const QString& kindLabel, const QString& ip,
                                  const QString& webPort, const QString& dataPort);

// What the correction dialog receives for a device whose default login was refused: its type
// (64 for a kind without one of its own) and the password to start from.
struct CORRECTION_START {
  int type = 64;
  QString password;
};
CORRECTION_START CorrectionStartForKind(const QString& kindLabel);

// The probe of the manual add dialog.
enum class ManualProbe { Zelk, HiDvr, Onvif, CameraFamily, Platform };

// The probe of a device type: the DVR's, the ONVIF camera's, the A3, A5 and A6 cameras' own, the
// own devices' for the rest.
ManualProbe ProbeOfType(int type);
// Manual add: a dotted address the probe of the protocol chosen (a camera is never asked with the
// DVR's library); any other address asks the platform. Correction: by the device's type.
ManualProbe ChooseManualProbe(bool manualMode, const QString& address, int comboType,
                              int deviceType);

// Where a Next or Back press leads, and how the buttons look afterwards.
struct WIZARD_STEP {
  int page = 1;         // the page shown afterwards
  int nextText = 11280; // text of the Next button afterwards
  bool backShown = false;
  bool noDeviceNote = false; // message 11306: no device was added, the QR page is skipped
  bool finish = false;       // the dialog ends
  friend bool operator==(const WIZARD_STEP&, const WIZARD_STEP&) = default;
};

inline constexpr int kWizardPages = 4;

// The device steps (pages 2 and 3) need the device-management right; without it Next leads from
// the tour straight to the base configuration and Back returns there.
WIZARD_STEP WizardNext(int current, int addedDevices, bool deviceSteps = true);
WIZARD_STEP WizardBack(int current, bool deviceSteps = true);
