/*
 * Turns a class id or library name into a new setup component through a table of maker functions.
 * The table fills with the built-in makers on first use; RegisterSetupComponent replaces or
 * removes entries later, and CreateSetupComponent looks one up and runs it. Both take the same
 * mutex around the table. ControlText and SetupLanguageCode do not touch the table: they prepare
 * texts for the components.
 */
#include "devadmin/SetupComponents.h"

#include "devadmin/DvrOcx.h"
#include "devadmin/Remotecfgctrl1.h"
#include "devadmin/Surveillancectrlctrl1.h"
#include "devadmin/Viewerxctrl1.h"
#include "devadmin/Xmdevicecfgocxctrl1.h"

#include <QLocale>

#include <map>
#include <mutex>

namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::map<QString, SetupComponentMaker>& Registry() {
  // The initializer runs once, so a built-in key erased through RegisterSetupComponent stays gone
  // until it is registered again.
  static std::map<QString, SetupComponentMaker> makers = {
      {QString::fromLatin1(kZelkOcxClassId),
       [](QWidget* parent) { return new CSetupComponent(parent); }},
      {QString::fromLatin1(kDvrOcxClassId), [](QWidget* parent) { return new CDvrOcx(parent); }},
      {QString::fromLatin1(kXmDeviceCfgClassId),
       [](QWidget* parent) { return new CXmdevicecfgocxctrl1(parent); }},
      {QString::fromLatin1(kSurveillanceClassId),
       [](QWidget* parent) { return new CSurveillancectrlctrl1(parent); }},
      {QString::fromLatin1(kRemotecfgClassId),
       [](QWidget* parent) { return new CRemotecfgctrl1(parent); }},
      {QString::fromLatin1(kViewerxClassId),
       [](QWidget* parent) { return new CViewerxctrl1(parent); }},
      {QString::fromLatin1(kUcRemoteConfigName),
       [](QWidget* parent) { return new CDeviceSetupForm(parent); }}};
  return makers;
}

} // namespace

void RegisterSetupComponent(const QString& classId, SetupComponentMaker maker) {
  std::lock_guard lock(RegistryLock());
  if (maker)
    Registry()[classId] = std::move(maker);
  else
    Registry().erase(classId);
}

CSetupComponent* CreateSetupComponent(const QString& classId, QWidget* parent, int* error) {
  SetupComponentMaker maker;
  {
    // The maker is copied under the lock and run after its release: std::mutex is not recursive,
    // so a maker that registers or creates a component itself would otherwise deadlock.
    std::lock_guard lock(RegistryLock());
    const auto found = Registry().find(classId);
    if (found != Registry().end())
      maker = found->second;
  }
  CSetupComponent* component = maker ? maker(parent) : nullptr;
  if (error)
    *error = component ? 0 : kClassNotRegistered;
  return component;
}

QByteArray ControlText(const QString& text) {
  QByteArray bytes = text.toUtf8();
  while (bytes.size() > kControlTextMax) {
    // Chopping one byte may split a character, so its remaining continuation bytes and then its
    // lead byte go too. With 62 ASCII letters and a two-byte "é" the text has 64 bytes: the first
    // chop leaves the lead byte 0xC3, the last check removes it, and 62 bytes remain.
    bytes.chop(1);
    while (!bytes.isEmpty() && (quint8(bytes.back()) & 0xC0) == 0x80)
      bytes.chop(1);
    if (!bytes.isEmpty() && quint8(bytes.back()) >= 0xC0)
      bytes.chop(1);
  }
  return bytes;
}

QString SetupLanguageCode() {
  switch (QLocale().language()) {
  case QLocale::Chinese: return QStringLiteral("ch");
  case QLocale::Portuguese: return QStringLiteral("pt");
  case QLocale::Russian: return QStringLiteral("ru");
  default: return QStringLiteral("en");
  }
}
