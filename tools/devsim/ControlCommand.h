#pragma once
// The control line protocol of the device simulator, one command a line, one answer line each:
// "OK" with details, or "ERR" with the reason. DEV is a device index (from 0), name, address or
// address:port; CH a channel from 1 (0 = the whole device for alarms).
//
//   help | list | stats DEV | ptz DEV CH
//   alarm DEV CH CODE [on|off]   CODE: 512-515, 600-605, or motion, motion2, videoloss, input
//   drop DEV [MS]                 close the links and refuse new ones (for MS, else until restore)
//   stall DEV [MS]                keep the links silent (for MS, else until restore)
//   restore DEV
//   login DEV refuse|accept
//   fail DEV OP [COUNT]           the next COUNT (1) operations OP fail
//   hold DEV OP                   requests OP are carried out but not answered, until restore
//   password DEV TEXT | ircut DEV MODE
//   search-raw METHOD HEX         a raw record added to the next answers of METHOD (0-5)
//   shutdown

#include <QString>

class DeviceSimulator;

constexpr int kMaxControlLine = 1024;

QString RunControlCommand(DeviceSimulator& simulator, const QString& line);
