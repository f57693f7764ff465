#include "events/RecordServices.h"

#include "foundation/DebugTrace.h"

void RestartAllRecordings() { DebugTrace(u"RestartAllRecordings\n"); }
void CheckRecordFileLength() {}
void CheckRecordSchedules() {}
void StopExpiredAlarmRecords() {}

ActionServer& ActionServer::Instance() {
  static ActionServer server;
  return server;
}

int ActionServer::StartActionSrvr() {
  started_ = true;
  return 1;
}

int StartAlarmSoundThread(void*) { return 1; }
