/*
 * A video server device that keeps its channel objects in its own table and leaves other behaviour
 * to CIDevice.
 */
#include "device/DVS.h"

CDVS::CDVS() : CDVS(nullptr) {}

// Set after the base constructor, so it overrides whatever DevType the record brought.
CDVS::CDVS(const _tagDEV_DATA* data) : CIDevice(data) { m_data.DevType = DEVTYPE_DVS; }

CDVS::CDVS(const CDVS& other) = default;

CDVS& CDVS::operator=(const CDVS& other) = default;

CDVS::~CDVS() = default;

CIDevice* CDVS::GetSubChannel(int index) const { return m_channels.Get(index); }

long CDVS::SetSubChannel(CIDevice* channel, int index) { return m_channels.Set(channel, index); }

void CDVS::ResetChannelState() {
  CIDevice::ResetChannelState();
  m_channels.Clear();
}
