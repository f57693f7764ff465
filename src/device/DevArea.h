#pragma once
// An area node of the device trees: its AreaID is the DevID, its AreaName the device name.

#include "device/IDevice.h"

class CDevArea : public CIDevice {
public:
  CDevArea();
  explicit CDevArea(const _tagDEV_DATA* data);
  CDevArea(const CDevArea&) = default;
  CDevArea& operator=(const CDevArea&) = default;
  ~CDevArea() override;
};
