/*
 * Answers the wizard's questions from its arguments alone and keeps no state between calls. Found
 * devices are judged by their kind label, which KindRow looks up in one table for both the batch
 * add and the correction dialog. Probes are chosen by type number, page steps by the current page.
 */
#include "wizard/WizardAddRules.h"

#include "devadmin/DeviceFormRules.h"

#include <algorithm>

namespace {

struct KIND_ROW {
  const char* text;
  int type;
  const char* namePrefix; // null: "<kind>_ip_port" with the kind's own word
  bool webPortInName;
};

// In the order the rules are tried.
constexpr KIND_ROW kKinds[] = {
    {"VEZIDIVU", 64, nullptr, false}, {"DVR", 16, "DVR", false},  {"A3", 18, nullptr, false},
    {"ONVIF", 256, "ONVIF", true},    {"A5", 20, nullptr, false}, {"A6", 22, nullptr, false},
};

// Looks for the table's words inside the label, case-sensitively, and the first hit wins: a label
// with both "DVR" and "A5" counts as DVR. Null when no word occurs.
const KIND_ROW* KindRow(const QString& label) {
  const auto* row = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KIND_ROW& r) {
    return label.contains(QLatin1String(r.text));
  });
  return row == std::end(kKinds) ? nullptr : row;
}

} // namespace

FOUND_DEVICE_PLAN PlanFoundDevice(const QString& kindLabel, const QString& ip,
                                  const QString& webPort, const QString& dataPort) {
  FOUND_DEVICE_PLAN plan;
  plan.login = LoginRuleForKind(kindLabel);
  const KIND_ROW* row = KindRow(kindLabel);
  const QString word = row ? QString::fromLatin1(row->namePrefix ? row->namePrefix : row->text)
                           : QStringLiteral("VEZIDIVU");
  plan.type = row ? row->type : 4;
  // With web port 80 and data port 8000, ONVIF gives "ONVIF_<ip>_80" and A5 gives "A5_<ip>_8000";
  // an unknown kind gets type 4 and the VEZIDIVU prefix.
  plan.name = word + u'_' + ip + u'_' + (row && row->webPortInName ? webPort : dataPort);
  return plan;
}

CORRECTION_START CorrectionStartForKind(const QString& kindLabel) {
  const KIND_ROW* row = KindRow(kindLabel);
  CORRECTION_START start;
  // Type 18 (A3) is replaced by 64, the same as for an unknown kind.
  start.type = row && row->type != 18 ? row->type : 64;
  const QString kind = row ? QString::fromLatin1(row->text) : QString();
  start.password = kind == QLatin1String("DVR")  ? WizardDefaultPassword()
                   : kind == QLatin1String("A6") ? QString()
                                                 : WizardDefaultUser();
  return start;
}

ManualProbe ProbeOfType(int type) {
  switch (type) {
  case 16: return ManualProbe::HiDvr;
  case 256: return ManualProbe::Onvif;
  case 18:
  case 20:
  case 22: return ManualProbe::CameraFamily;
  default: return ManualProbe::Zelk;
  }
}

ManualProbe ChooseManualProbe(bool manualMode, const QString& address, int comboType,
                              int deviceType) {
  // Only manual mode looks at the address; a correction goes by deviceType and ignores both
  // address and comboType.
  if (manualMode && !IsDottedAddress(address))
    return ManualProbe::Platform;
  return ProbeOfType(manualMode ? comboType : deviceType);
}

WIZARD_STEP WizardNext(int current, int addedDevices, bool deviceSteps) {
  constexpr int kStart = 11280, kNext = 11287, kFinish = 11294;
  // Without the device steps, page 1 jumps straight to 4, past pages 2 and 3.
  if (!deviceSteps && current == 1)
    return {4, kFinish, true, false, false};
  switch (current) {
  case 1: return {2, kNext, true, false, false};
  case 2:
    // With no device added, page 3 is skipped and the note is requested; one device is enough to
    // reach it.
    if (addedDevices <= 0)
      return {4, kFinish, true, true, false};
    return {3, kNext, true, false, false};
  case 3: return {4, kFinish, true, false, false};
  case 4: return {4, kFinish, true, false, true};
  default: return {1, kStart, false, false, false};
  }
}

WIZARD_STEP WizardBack(int current, bool deviceSteps) {
  // Mirrors the jump from 1 to 4 in WizardNext; otherwise Back would land on page 3, a device
  // step.
  if (!deviceSteps && current == 4)
    return {1, 11280, false, false, false};
  switch (current) {
  case 2: return {1, 11280, false, false, false};
  case 3: return {2, 11287, true, false, false};
  case 4: return {3, 11287, true, false, false};
  default: return {1, 11280, false, false, false};
  }
}
