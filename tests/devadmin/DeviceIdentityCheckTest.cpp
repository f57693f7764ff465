// The one judgement of a device's identity: a name is taken when another device records into the
// folder it gives or one that reads alike; a camera is taken when another device of its type
// reaches it, by any form of its address and by either port of an ONVIF camera; the device itself
// never holds its own.
#include "devadmin/DeviceIdentityCheck.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "platform/Format.h"

#include <gtest/gtest.h>

namespace {

// "cam.example" is the host name of 127.0.63.12, where the stored ONVIF camera answers on its web
// port 8080 and streams on 8554. Nothing else is asked of the network: a stored row is judged by
// what it holds.
IDENTITY_RESOLVER Network() {
  IDENTITY_RESOLVER r;
  r.resolveHost = [](const QString& host) {
    return host == "cam.example" ? QString("127.0.63.12") : QString();
  };
  return r;
}

const std::vector<DEVICE_IDENTITY> kStored = {
    {1, "Gate", 64, "127.0.40.1", 8200},
    {2, "Lobby", 256, "http://127.0.63.12:8080/onvif/device_service", 8554},
    {3, "Roof", 128, "ABCD-123456-XYZ", 0},
    {4, "Twin", 64, "127.0.40.9", 8200},
    {5, "Twin", 64, "127.0.40.9", 8200}, // an old database's duplicate
};

} // namespace

TEST(DeviceIdentityCheck, NamesByTheirFolderAndCamerasByWhereTheyAreReached) {
  struct Case {
    const char* what;
    DEVICE_IDENTITY candidate;
    IdentityClash clash;
    int holder;
  };
  const Case cases[] = {
      {"the same name", {0, "Gate", 64, "127.0.41.1", 8200}, IdentityClash::Name, 1},
      {"blanks around it: one folder", {0, " Gate  ", 16, "127.0.41.1", 1}, IdentityClash::Name, 1},
      {"another letter case reads as one",
       {0, "gate", 64, "127.0.41.1", 8200},
       IdentityClash::Name,
       1},
      {"a compatibility form in other letters reads as one",
       {0, QString::fromUtf8("\uFF2COBBY"), 64, "127.0.41.1", 8200},
       IdentityClash::Name,
       2},
      {"a free name and place", {0, "Yard", 64, "127.0.41.1", 8200}, {}, 0},
      {"the same address and port", {0, "Yard", 64, "127.0.40.1", 8200}, IdentityClash::Camera, 1},
      {"another port", {0, "Yard", 64, "127.0.40.1", 8201}, {}, 0},
      {"another type at the same text",
       {0, "Yard", 16, "127.0.40.1", 8200},
       IdentityClash::Camera,
       1},
      {"ONVIF by its bare address and data port, asking nothing of the camera",
       {0, "Yard", 256, "127.0.63.12", 8554},
       IdentityClash::Camera,
       2},
      {"ONVIF by its bare address and web port",
       {0, "Yard", 256, "127.0.63.12", 8080},
       IdentityClash::Camera,
       2},
      {"ONVIF by its service address, whatever data port is typed",
       {0, "Yard", 256, "http://127.0.63.12:8080/onvif/device_service", 554},
       IdentityClash::Camera,
       2},
      {"ONVIF by its host name", {0, "Yard", 256, "cam.example", 8080}, IdentityClash::Camera, 2},
      {"another camera of that host", {0, "Yard", 256, "127.0.63.12", 9000}, {}, 0},
      {"a found ONVIF camera by its web port beside the address",
       {0, "Yard", 256, "127.0.63.12", 9000, 8080},
       IdentityClash::Camera,
       2},
      {"a P2P id in other letters, any port",
       {0, "Yard", 128, " abcd-123456-xyz", 77},
       IdentityClash::Camera,
       3},
      {"the device itself keeps its name and place", {1, "Gate ", 64, "127.0.40.1", 8200}, {}, 0},
      {"renamed to another's name", {1, "Lobby", 64, "127.0.40.1", 8200}, IdentityClash::Name, 2},
      {"moved onto another's camera",
       {1, "Gate", 64, "127.0.40.9", 8200},
       IdentityClash::Camera,
       4},
      {"an empty name is the form's to refuse", {0, "  ", 64, "127.0.41.1", 8200}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IDENTITY_VERDICT verdict = JudgeDeviceIdentity(c.candidate, kStored, Network());
    EXPECT_EQ(verdict.clash, c.clash);
    EXPECT_EQ(verdict.holder.devId, c.holder);
  }
}

// A refusal names the device that holds what was asked for, as device events name a device.
TEST(DeviceIdentityCheck, TheRefusalNamesTheHolder) {
  const IDENTITY_VERDICT verdict =
      JudgeDeviceIdentity({0, "Yard", 64, "127.0.40.1", 8200}, kStored, Network());
  EXPECT_EQ(IdentityHolderText(verdict.holder), "Gate (127.0.40.1_8200)");
  EXPECT_EQ(IdentityRefusalText({}), QString());
}

// The duplicates an old database holds are not judged against each other: each keeps its name
// and its place, and only a third device is refused.
TEST(DeviceIdentityCheck, OldDuplicatesStayAndOnlyWhatIsAddedIsRefused) {
  EXPECT_EQ(JudgeCamera({4, "Twin", 64, "127.0.40.9", 8200}, kStored, Network()).holder.devId, 5)
      << "the twin still holds the camera";
  EXPECT_FALSE(JudgeDeviceName({0, "Twin", 64, "127.0.40.9", 8200}, {}));
  EXPECT_EQ(JudgeDeviceIdentity({0, "Twin", 64, "127.0.41.9", 8200}, kStored, Network()).clash,
            IdentityClash::Name);
}

// A name whose folder holds files (a deleted or renamed device's recordings) is taken by that
// folder, after a device's name and before a camera; a device's own folder is its own, and the
// refusal names the folder.
TEST(DeviceIdentityCheck, AFolderThatHoldsFilesTakesItsName) {
  IDENTITY_RESOLVER r = Network();
  r.heldFolder = [](const DEVICE_IDENTITY& candidate) {
    const QString folder = DeviceFolderName(candidate.name);
    return QStringList{"Gate", "Moved7", "Yard"}.contains(folder) ? "/disk/Normal/" + folder
                                                                  : QString();
  };
  const struct {
    const char* what;
    DEVICE_IDENTITY candidate;
    IdentityClash clash;
  } cases[] = {
      {"an add under a held folder", {0, " Moved7", 64, "127.0.41.1", 8200}, IdentityClash::Folder},
      {"held before the camera", {0, "Moved7", 64, "127.0.40.1", 8200}, IdentityClash::Folder},
      {"a device's name before its folder",
       {0, "Gate", 64, "127.0.41.1", 8200},
       IdentityClash::Name},
      {"a rename onto a held folder", {4, "Yard", 64, "127.0.40.9", 8200}, IdentityClash::Folder},
      {"the device keeps its own folder", {1, "Gate ", 64, "127.0.40.1", 8200}, {}},
      {"a free folder", {0, "Lane", 64, "127.0.41.1", 8200}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const IDENTITY_VERDICT verdict = JudgeDeviceIdentity(c.candidate, kStored, r);
    EXPECT_EQ(verdict.clash, c.clash);
    EXPECT_EQ(verdict.folder, c.clash == IdentityClash::Folder
                                  ? "/disk/Normal/" + DeviceFolderName(c.candidate.name)
                                  : QString());
  }
  const IDENTITY_VERDICT held =
      JudgeDeviceIdentity({0, "Moved7", 64, "127.0.41.1", 8200}, kStored, r);
  EXPECT_EQ(IdentityRefusalText(held),
            GetLanText(10812) + "\n" + FormatText(GetLanText(13871), "/disk/Normal/Moved7"));
}
