/*
 * Makes any record an area's, whatever DevType it came with.
 */
#include "device/DevArea.h"

CDevArea::CDevArea() : CDevArea(nullptr) {}

CDevArea::CDevArea(const _tagDEV_DATA* data) : CIDevice(data) { m_data.DevType = DEVTYPE_AREA; }

CDevArea::~CDevArea() = default;
