#include "support/TempHome.h"

#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "support/Invariants.h"
#include "support/TestPaths.h"

TempHome::TempHome()
    : previousProgramDir_(Folders::ProgramDir()), previousSettings_(SettingsStore::file()) {
  Folders::SetProgramDir(dir_.path());
  Folders::SetResourceDir(VZ_RESOURCE_DIR);
  SettingsStore::setFile(dir_.path() + "/settings.ini");
  SettingsStore::setValue("RemoteControl/Port", 0); // every grid's listener on a free port
}

// A test that runs the program or a devsim device checks the invariants over its folder when the
// folder goes.
TempHome::~TempHome() {
  CheckInvariantsAtTearDown(dir_.path());
  Folders::SetProgramDir(previousProgramDir_);
  SettingsStore::setFile(previousSettings_);
}
