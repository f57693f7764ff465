// A refusal of a taken name or camera names the holder only to a user who is given it: to an
// ordinary user given one device of two, every road that refuses (the device form and the wizard's
// manual add through their form context, every other add through the refusal text) says of the
// other device only that one not assigned to her holds it.
#include "device/tree/TreeFixture.h"

#include "devadmin/DeviceAddSteps.h"
#include "devadmin/DeviceIdentityCheck.h"
#include "foundation/LanTable.h"

namespace {

constexpr int kKate = 7;

struct Road {
  const char* name;
  // The sentence that refuses a device like the holder's (its name, or its address and port).
  std::function<QString(const DEVICE_IDENTITY& holder, bool byName)> refusal;
};

const Road kRoads[] = {
    {"device form and manual add",
     [](const DEVICE_IDENTITY& holder, bool byName) {
       const FORM_CONTEXT context = DevMngFormContext(true, QString(), {0, "New", 64, {}, 0});
       return byName ? context.nameHolder(holder.name)
                     : context.addressHolder(holder.address, QString::number(holder.port));
     }},
    {"every other add",
     [](const DEVICE_IDENTITY& holder, bool byName) {
       const DEVICE_IDENTITY candidate =
           byName ? DEVICE_IDENTITY{0, holder.name, 64, "127.0.77.9", 8200}
                  : DEVICE_IDENTITY{0, "New", 64, holder.address, holder.port};
       return IdentityRefusalText(CheckDeviceIdentity(candidate));
     }},
};

} // namespace

class IdentityRefusalScopeTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    const int site = AddArea("Site");
    given = {AddDevice(site, "Gate", DEVTYPE_VORN, "127.0.77.1"), "Gate", 64, "127.0.77.1", 8200};
    hidden = {AddDevice(site, "Parking", DEVTYPE_VORN, "127.0.77.2"), "Parking", 64, "127.0.77.2",
              8200};
    TTreeContext& context = TreeContext();
    context.UserID = kKate;
    context.UserLevel = 2;
    context.UserRights = 0x7F7;
    Assign(kKate, DEVTYPE_AREA, site);
    Assign(kKate, DEVTYPE_VORN, given.devId);
    MakeTree();
  }

  DEVICE_IDENTITY given, hidden;
};

TEST_F(IdentityRefusalScopeTest, ARefusalNamesOnlyADeviceTheUserIsGiven) {
  for (const Road& road : kRoads)
    for (const bool byName : {true, false}) {
      SCOPED_TRACE(std::string(road.name) + (byName ? ", name" : ", address"));
      const QString own = road.refusal(given, byName);
      EXPECT_TRUE(own.contains("Gate (127.0.77.1_8200)")) << own.toStdString();
      const QString other = road.refusal(hidden, byName);
      EXPECT_TRUE(other.contains(GetLanText(byName ? 14102 : 14103))) << other.toStdString();
      EXPECT_FALSE(other.contains("Parking")) << other.toStdString();
      EXPECT_FALSE(other.contains("127.0.77.2")) << other.toStdString();
    }
  // To an administrator every holder has its name.
  TreeContext().UserLevel = kUserLevelAdministrator;
  for (const Road& road : kRoads)
    EXPECT_TRUE(road.refusal(hidden, true).contains("Parking (127.0.77.2_8200)")) << road.name;
}
