#pragma once
// A video server: a device that keeps up to 32 channel objects of its own.

#include "device/IDevice.h"
#include "device/SubChannelTable.h"

class CDVS : public CIDevice {
public:
  CDVS();
  explicit CDVS(const _tagDEV_DATA* data);
  CDVS(const CDVS& other);
  CDVS& operator=(const CDVS& other);
  ~CDVS() override;

  // The channel at index 0 to 31, null outside that range.
  CIDevice* GetSubChannel(int index) const override;
  // Index -1 appends after the stored ones, an explicit index 0 to 31 overwrites; 0 when stored,
  // -1 when the table is full or the index is out of range. Every store counts, overwrites too.
  long SetSubChannel(CIDevice* channel, int index) override;
  // Also forgets the channel objects: a reused video server gets those of its new device.
  void ResetChannelState() override;

private:
  TSubChannelTable m_channels;
};
