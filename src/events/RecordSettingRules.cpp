/*
 * Checks the space kept free and the file length against their limits, and turns disk sizes into
 * the lists' text and back into megabytes.
 */
#include "events/RecordSettingRules.h"

#include "foundation/LeadingNumber.h"

int RecordLimitsRefusal(unsigned reservedMegabytes, unsigned switchMinutes) {
  if (reservedMegabytes < kMinReservedMegabytes)
    return 10823;
  if (switchMinutes < kMinSwitchMinutes || switchMinutes > kMaxSwitchMinutes)
    return 10824;
  return 0;
}

QString DiskSizeText(double bytes) {
  const double gigabytes = bytes / (1024.0 * 1024.0 * 1024.0);
  if (gigabytes < 1)
    return QString::asprintf("%.2f M", gigabytes * 1024);
  return QString::asprintf("%.2f GB", gigabytes);
}

// The fraction is lost on reading back: "1.50 GB" gives 1024.
qint64 MegabytesOfSizeText(const QString& text) {
  const qint64 whole = LeadingDecimal(text);
  return text.contains(QLatin1String("GB")) ? whole * 1024 : whole;
}
