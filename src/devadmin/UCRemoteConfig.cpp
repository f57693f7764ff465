/*
 * Offers setup forms to callers as numbered instances: CFG_UC_Init creates a form and starts its
 * login, CFG_UC_ShowModelessDlg places or hides it, and CFG_UC_UnInit deletes it. A map without a
 * lock links each number to its form. Numbers count upwards and are not reused after an instance
 * ends.
 */
#include "devadmin/UCRemoteConfig.h"

#include "devadmin/DeviceSetupForm.h"
#include "device/DeviceTypes.h"

#include <QPointer>

#include <map>

namespace {

// The dialog owns the pages as their parent and may delete one first. QPointer then turns null, so
// CFG_UC_Page returns null instead of a dangling pointer, while the entry stays until
// CFG_UC_UnInit.
std::map<long, QPointer<CDeviceSetupForm>>& Instances() {
  static std::map<long, QPointer<CDeviceSetupForm>> instances;
  return instances;
}

long g_nextHandle = 1;

} // namespace

long CFG_UC_Init(const QByteArray& host, int port, const QByteArray& user,
                 const QByteArray& password, const QByteArray& language, QWidget* dialog) {
  auto* page = qobject_cast<CDeviceSetupForm*>(
      CreateSetupComponent(QString::fromLatin1(kUcRemoteConfigName), dialog, nullptr));
  if (!page)
    return 0;
  page->hide();
  page->SetLanguage(QString::fromLatin1(language));
  // The result of Connect is not looked at, so a nonzero handle does not mean that the login
  // succeeded.
  page->Connect(QString::fromUtf8(host), port, QString::fromUtf8(user), QString::fromUtf8(password),
                DEVTYPE_TOPSEE);
  const long handle = g_nextHandle++;
  Instances()[handle] = page;
  return handle;
}

CDeviceSetupForm* CFG_UC_Page(long handle) {
  const auto found = Instances().find(handle);
  return found != Instances().end() ? found->second.data() : nullptr;
}

int CFG_UC_ShowModelessDlg(long handle, const QRect& screenRect) {
  CDeviceSetupForm* page = CFG_UC_Page(handle);
  if (!page)
    return -1;
  if (screenRect.isEmpty()) {
    page->hide();
    return 0;
  }
  QWidget* parent = page->parentWidget();
  // A child widget is placed in its parent's coordinates: with the parent's corner at screen
  // 100,50, a rectangle at 130,90 puts the page at 30,40.
  const QPoint at = parent ? parent->mapFromGlobal(screenRect.topLeft()) : screenRect.topLeft();
  page->setGeometry(QRect(at, screenRect.size()));
  page->show();
  return 0;
}

int CFG_UC_UnInit(long handle) {
  const auto found = Instances().find(handle);
  if (found == Instances().end())
    return -1;
  // Deleting null is allowed, so this also works when the dialog has already destroyed the page. A
  // second call with the same handle finds no entry and returns -1.
  delete found->second.data();
  Instances().erase(found);
  return 0;
}

QByteArray UcLanguageCode(int language) {
  return language == 0 ? QByteArrayLiteral("zh-cn") : QByteArrayLiteral("en-us");
}
