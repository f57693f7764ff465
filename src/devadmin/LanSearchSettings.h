#pragma once
// The system settings that the search and back-connect pages read, published by the application
// when it loads or saves its configuration; until then the configuration's defaults.

struct LAN_SEARCH_SETTINGS {
  bool autoAdd = false;          // "AutoSearchAddDevice": every answer is added
  bool startNotifyServer = true; // "StartNotifyServer": back-connect listens from page start
  int notifyPort = 5566;         // "NotifyServerPort"
};

void SetLanSearchSettings(const LAN_SEARCH_SETTINGS& settings);
LAN_SEARCH_SETTINGS GetLanSearchSettings();
