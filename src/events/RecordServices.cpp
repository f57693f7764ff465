#include "events/RecordServices.h"

#include "foundation/DebugTrace.h"

void RestartAllRecordings() { DebugTrace(u"RestartAllRecordings\n"); }
void CheckRecordFileLength() {}
void CheckRecordSchedules() {}
void StopExpiredAlarmRecords() {}

void OnRecordBegin(unsigned long id, const QString& file) {
  DebugTrace(u"Record of %u begins: %s\n", id, file);
}
void RestartRecordFile(unsigned long id, const QByteArray& finishedFile) {
  DebugTrace(u"Record of %u finished: %s\n", id, finishedFile);
}
void OnAlarmRecordBegin(unsigned long id) { DebugTrace(u"Alarm record of %u begins\n", id); }
void OnAlarmRecordFinished(unsigned long id) { DebugTrace(u"Alarm record of %u ends\n", id); }

int StartAlarmSoundThread(void*) { return 1; }
