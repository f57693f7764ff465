#include "events/RecordNames.h"

#include "device/DeviceTypes.h"

QString RecordExtension(int parentType) {
  switch (parentType) {
  case DEVTYPE_DVR: return QStringLiteral(".264");
  case DEVTYPE_TOPSEE: return QStringLiteral(".avi");
  case DEVTYPE_ZHINUO: return QStringLiteral(".zen");
  case DEVTYPE_XM: return QStringLiteral(".H264");
  default: return QStringLiteral(".asf");
  }
}

QString RecordFileName(const QString& folder, const QDateTime& start, int channel, int parentType) {
  const QDate d = start.date();
  const QTime t = start.time();
  return folder +
         QString::asprintf("/%04d_%02d_%02d/P_%02d/%02d_%02d_%02d", d.year(), d.month(), d.day(),
                           channel, t.hour(), t.minute(), t.second()) +
         RecordExtension(parentType);
}

bool IsRecordFileDue(std::int64_t nowMs, std::int64_t beganMs, int lengthSeconds) {
  return lengthSeconds > 0 && nowMs - beganMs >= std::int64_t(lengthSeconds) * 1000;
}

QString RecordPopupText(const QString& operation, const QString& folder) {
  const qsizetype cut = folder.lastIndexOf('/');
  return operation + '\n' + folder.left(cut < 0 ? 0 : cut) + '\n' + folder.mid(cut + 1);
}
