/*
 * Makes addresses by joining the PC's first three number groups with a counter that runs forward
 * and is not reset, so a host number is not handed out twice.
 */
#include "wizard/WizardHostNumbers.h"

#include <arpa/inet.h>

int CWizardHostNumbers::NextFreeHostNumber(int own) {
  while (counter_ < kEnd) {
    const int number = counter_++;
    if (number != own)
      return number;
  }
  return 0;
}

std::uint32_t CWizardHostNumbers::MakeWizardAddress(int kind, const QString& firstLocal) {
  const qsizetype lastDot = firstLocal.lastIndexOf(QLatin1Char('.'));
  if (lastDot < 0 || kind < 0 || kind > 2)
    return 0;
  const QString prefix = firstLocal.left(lastDot + 1);
  // Taken before the kind is looked at, so mask and gateway use numbers too. With the PC at host
  // 6, a device gets 5, the mask uses 7, the gateway 8, and the next device gets 9.
  const int number = NextFreeHostNumber(firstLocal.mid(lastDot + 1).toInt());
  QString text;
  switch (kind) {
  case 0:
    if (number == 0)
      return 0; // the numbers ran out: the network's own address is no device's
    text = prefix + QString::number(number);
    break;
  case 1: text = QStringLiteral("255.255.255.0"); break;
  default: text = prefix + QStringLiteral("1"); break;
  }
  return ::inet_addr(text.toUtf8().constData());
}
