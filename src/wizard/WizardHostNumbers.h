#pragma once
// The addresses the wizard hands out to devices it moves into the PC's subnet: host numbers 5,
// 6, 7 ... 254 of the subnet of the PC's first address, skipping the PC's own. Every address
// asked for uses a number, the mask and gateway too.

#include <QString>

#include <cstdint>

class CWizardHostNumbers {
public:
  static constexpr int kFirst = 5;
  static constexpr int kEnd = 255;

  // The next number, never own; 0 once the numbers are used up.
  int NextFreeHostNumber(int own);
  // Kind 0 a device address, 1 the mask 255.255.255.0, 2 the gateway (host number 1), in network
  // order, in the subnet of firstLocal; 0 for another kind or without a dotted first address.
  std::uint32_t MakeWizardAddress(int kind, const QString& firstLocal);

private:
  int counter_ = kFirst;
};
