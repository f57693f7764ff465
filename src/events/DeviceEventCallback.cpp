#include "events/DeviceEventCallback.h"

// The translation of device codes into the device-event messages belongs to the event handling
// of the main frame; until it exists no code is passed on.
void OnDeviceMessage(void* /*handle*/, long /*code*/, void* /*data*/, void* /*user*/) {}
