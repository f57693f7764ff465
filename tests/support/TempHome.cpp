#include "support/TempHome.h"

#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "support/TestPaths.h"

TempHome::TempHome()
    : previousProgramDir_(Folders::ProgramDir()), previousSettings_(SettingsStore::file()) {
  Folders::SetProgramDir(dir_.path());
  Folders::SetResourceDir(VZ_RESOURCE_DIR);
  SettingsStore::setFile(dir_.path() + "/settings.ini");
  SettingsStore::setValue("RemoteControl/Port", 0); // every grid's listener on a free port
}

TempHome::~TempHome() {
  Folders::SetProgramDir(previousProgramDir_);
  SettingsStore::setFile(previousSettings_);
}
