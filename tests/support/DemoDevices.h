#pragma once
// The demonstration devices of the whole-program tests, stored before the program starts.

#include "platform/DbConnection.h"
#include "support/TempHome.h"

#include <QString>

#include <vector>

struct DEMO_DEVICE {
  QString name;
  QString address;
  int port = 0;
  int streamType = 1; // of its channel: 0 main, 1 sub
};

struct DEMO_SEED {
  std::vector<int> devices; // their DevIDs, in order
  int user = 0;             // the user's UserID; 0 when there is none of that name
};

// The devices of one type in the area "Site", one channel "Door" each, armed with motion plan 1
// and recording under schedule 1, each with a pin on the default map "Floor" (a picture in the
// home's MAP folder). The user, when given is set, is given the area and the first device. False
// when a row could not be written or the user is not there.
bool SeedDemoDevices(db::Connection& db, const TempHome& home, int type,
                     const std::vector<DEMO_DEVICE>& devices, const QString& user, bool given,
                     DEMO_SEED* seed);
