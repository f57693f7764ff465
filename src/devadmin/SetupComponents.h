#pragma once
// The registry of device-setup components that stands in for the outside controls and libraries
// the original created by class id or name (the device configuration control "ZELKOCX" of the
// device-management container, the families' configuration controls, the "UCRemoteConfig"
// library). A key without a registered maker fails to create, as an unregistered control did;
// tests unregister one to walk that road.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

inline constexpr char kZelkOcxClassId[] = "{97197A3A-091E-488D-B5BA-58EAD9819B4C}";
inline constexpr char kDvrOcxClassId[] = "{DB9DE2A8-D1BA-472A-B1F8-39697899DEF7}";
inline constexpr char kXmDeviceCfgClassId[] = "{A09AF909-CDDE-4FCA-A1FF-A6CAB73E8B32}";
inline constexpr char kSurveillanceClassId[] = "{D639FA00-CB11-4F67-82F2-C0A87EAECDF3}";
inline constexpr char kRemotecfgClassId[] = "{6AE97180-69E5-4392-901B-FF9E62C0EE7A}";
inline constexpr char kViewerxClassId[] = "{3DB2F3E6-DE53-4A2B-914C-A1FA0E812C6D}";
inline constexpr char kUcRemoteConfigName[] = "UCRemoteConfig";
// The error number of a class id that nothing registered (REGDB_E_CLASSNOTREG's low word).
inline constexpr int kClassNotRegistered = 0x154;

// A device-setup component: a window kept hidden until a device's setup shows in it.
class CSetupComponent : public QWidget {
public:
  explicit CSetupComponent(QWidget* parent = nullptr) : QWidget(parent) {}
  // Member 17: the language code of the interface ("ch", "en", "pt", "ru").
  void SetLanguage(const QString& code) { m_language = code; }
  const QString& Language() const { return m_language; }
  // The members and properties the component was called with, one line each ("5 admin").
  const QStringList& Calls() const { return m_calls; }

protected:
  void Record(const QString& call) { m_calls << call; }

private:
  QString m_language;
  QStringList m_calls;
};

using SetupComponentMaker = std::function<CSetupComponent*(QWidget* parent)>;

// Registers (or, with an empty maker, removes) the maker of a class id.
void RegisterSetupComponent(const QString& classId, SetupComponentMaker maker);
// A new component of the class id with the parent, or null with *error set.
CSetupComponent* CreateSetupComponent(const QString& classId, QWidget* parent, int* error);
// A text as a control's 64-byte buffer holds it: UTF-8 of at most 63 bytes, no character cut.
inline constexpr int kControlTextMax = 63;
QByteArray ControlText(const QString& text);
// The language code of the interface language, as the components take it.
QString SetupLanguageCode();
