// The stream-server registry's results and copies, and the texts its records keep.
#include "servers/VtduMgr.h"

#include <gtest/gtest.h>

namespace {

// Most fields are derived from the id, so records of different ids differ: id 7 gives the ports
// 9007 and 8007 and 7 channels. Tag keeps its default.
VtduInfo Server(int id, const QByteArray& address = "10.0.0.1") {
  VtduInfo info;
  info.SvrID = id;
  info.SvrName = "vtdu " + QByteArray::number(id);
  info.SvrIP = address;
  info.svrPort = 9000 + id;
  info.svrWebPort = 8000 + id;
  info.InstallSpace = "rack";
  info.Channels = id;
  return info;
}

bool Same(const VtduInfo& a, const VtduInfo& b) {
  return a.SvrID == b.SvrID && a.SvrName == b.SvrName && a.SvrIP == b.SvrIP &&
         a.svrPort == b.svrPort && a.svrWebPort == b.svrWebPort &&
         a.InstallSpace == b.InstallSpace && a.Tag == b.Tag && a.Channels == b.Channels;
}

TEST(VtduMgr, ResultsFollowTheRegistrysConvention) {
  VtduMgr registry;
  EXPECT_EQ(registry.GetCount(), 0u);
  for (const int id : {30, 10, 20})
    ASSERT_EQ(registry.AddVtdu(Server(id)), 0);
  // A filled record with an id the registry does not hold, so a failed call that wrote to it would
  // show.
  VtduInfo out = Server(99);
  const VtduInfo untouched = out;
  struct Case {
    const char* what;
    int result;
    int expected;
  };
  // The calls run here, in the order of the rows, while the array is built; the checks follow
  // afterwards.
  const Case cases[] = {
      {"get 0, a direct device", registry.GetVtdu(0, out), -1},
      {"get unknown", registry.GetVtdu(11, out), -1},
      {"remove unknown", registry.RemoveVtdu(11), -1},
      {"update unknown", registry.UpdateVtdu(11, Server(11)), -1},
      {"tag unknown", registry.SetVtduTag(11, 1), -1},
      {"index -1", registry.GetVtduByIndex(-1, out), -1},
      {"index = count", registry.GetVtduByIndex(3, out), -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_TRUE(Same(out, untouched)) << "failures leave the out record alone";
  EXPECT_EQ(registry.GetCount(), 3u) << "and insert nothing";

  for (int index = 0; index < 3; ++index) {
    ASSERT_EQ(registry.GetVtduByIndex(index, out), 0);
    // The servers were added as 30, 10, 20 and must come back as 10, 20, 30.
    EXPECT_EQ(out.SvrID, 10 * (index + 1)) << "ascending SvrID";
  }
}

// Follows one id through its life: a second add replaces the record without raising the count, an
// update replaces it whole, the tag can be set alone, and after the removal the id is unknown.
TEST(VtduMgr, AddReplacesUpdateAndTagChangeRemoveErases) {
  VtduMgr registry;
  registry.AddVtdu(Server(7));
  EXPECT_EQ(registry.AddVtdu(Server(7, "10.0.0.2")), 0);
  EXPECT_EQ(registry.GetCount(), 1u);
  VtduInfo out;
  ASSERT_EQ(registry.GetVtdu(7, out), 0);
  EXPECT_EQ(out.SvrIP, "10.0.0.2");

  // Differs from the stored record in address and tag, so a field the update forgot would show.
  VtduInfo changed = Server(7, "10.0.0.3");
  changed.Tag = 4;
  EXPECT_EQ(registry.UpdateVtdu(7, changed), 0);
  ASSERT_EQ(registry.GetVtdu(7, out), 0);
  EXPECT_TRUE(Same(out, changed)) << "all eight fields";
  EXPECT_EQ(registry.SetVtduTag(7, 9), 0);
  ASSERT_EQ(registry.GetVtdu(7, out), 0);
  EXPECT_EQ(out.Tag, 9);

  out.SvrIP = "changed outside";
  VtduInfo again;
  registry.GetVtdu(7, again);
  EXPECT_EQ(again.SvrIP, "10.0.0.3") << "records leave by copy";
  EXPECT_EQ(registry.RemoveVtdu(7), 0);
  EXPECT_EQ(registry.GetVtdu(7, out), -1);
  EXPECT_EQ(registry.GetCount(), 0u);
}

TEST(VtduMgr, TextsAreCutWithoutSplittingACharacter) {
  EXPECT_EQ(VtduText("short"), "short");
  EXPECT_EQ(VtduText(QString(300, 'a')).size(), kVtduTextMax);
  const QByteArray cut = VtduText(QString(200, QChar(0x4E2D))); // three bytes each
  // 200 characters of three bytes make 600 bytes. 86 whole ones take 258; the 87th would end at
  // byte 261, beyond the limit, and is dropped entirely.
  EXPECT_EQ(cut.size(), 258);
  EXPECT_EQ(QString::fromUtf8(cut), QString(86, QChar(0x4E2D)));
}

} // namespace
