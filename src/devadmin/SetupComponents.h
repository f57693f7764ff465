#pragma once
// The registry of device-setup components that stands in for the outside controls the original
// created by class id (the device configuration control "ZELKOCX" of the device-management
// container). A class id without a registered maker fails to create, as an unregistered control
// did; tests unregister one to walk that road.

#include <QString>
#include <QWidget>

#include <functional>

inline constexpr char kZelkOcxClassId[] = "{97197A3A-091E-488D-B5BA-58EAD9819B4C}";
// The error number of a class id that nothing registered (REGDB_E_CLASSNOTREG's low word).
inline constexpr int kClassNotRegistered = 0x154;

// A device-setup component: a window kept hidden until a device's setup shows in it.
class CSetupComponent : public QWidget {
public:
  explicit CSetupComponent(QWidget* parent = nullptr) : QWidget(parent) {}
  // Member 17: the language code of the interface ("ch", "en", "pt", "ru").
  void SetLanguage(const QString& code) { m_language = code; }
  const QString& Language() const { return m_language; }

private:
  QString m_language;
};

using SetupComponentMaker = std::function<CSetupComponent*(QWidget* parent)>;

// Registers (or, with an empty maker, removes) the maker of a class id.
void RegisterSetupComponent(const QString& classId, SetupComponentMaker maker);
// A new component of the class id with the parent, or null with *error set.
CSetupComponent* CreateSetupComponent(const QString& classId, QWidget* parent, int* error);
// The language code of the interface language, as the components take it.
QString SetupLanguageCode();
