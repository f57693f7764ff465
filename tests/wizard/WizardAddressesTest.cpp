// The address helpers of the wizard's search: subnet test, dotted-address parser and the
// addresses handed out to devices moved into the PC's subnet.
#include "wizard/WizardAddresses.h"
#include "wizard/WizardHostNumbers.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

namespace {

// Turns an address in network byte order into dotted text, so the expectations read the same on
// any machine. inet_ntoa returns a buffer that the next call overwrites, so the text is copied
// into a QString at once.
QString Dotted(std::uint32_t networkOrder) {
  in_addr a{};
  a.s_addr = networkOrder;
  return QString::fromLatin1(::inet_ntoa(a));
}

TEST(WizardAddressesTest, SubnetTestComparesTheFirstThreePartsAsTexts) {
  struct Case {
    const char* ip;
    QStringList local;
    BOOL expected;
  } cases[] = {
      {"192.168.1.20", {"192.168.1.7"}, TRUE},
      {"192.168.10.3", {"192.168.1.7"}, FALSE},
      {"192.168.1.3", {"192.168.10.7"}, FALSE},
      {"10.0.0.9", {"192.168.1.100", "10.0.0.1"}, TRUE},
      {"10.0.0.9", {}, FALSE},
      {"192.168.01.3", {"192.168.1.7"}, FALSE}, // texts, not numbers
      {"192.168.1", {"192.168.1.7"}, FALSE},
      {"", {"192.168.1.7"}, FALSE},
      {"127.0.5.11", {"192.168.1.7"}, TRUE}, // loopback reaches this computer
      {"127.0.5.11", {}, TRUE},
      {"127.0.5", {"192.168.1.7"}, FALSE},
      {"127.0.5.1x", {"192.168.1.7"}, FALSE},
      {"128.0.5.11", {"192.168.1.7"}, FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsInLocalSubnet(c.ip, c.local), c.expected) << c.ip;
}

TEST(WizardAddressesTest, DottedTextParsesPartByPartModulo256) {
  struct Case {
    const char* text;
    std::uint32_t expected;
  } cases[] = {
      {"192.168.1.5", 0xC0A80105u},     {"0.0.0.0", 0u}, {"256.1.2.3", 0x00010203u},
      {"1.2.3", 0x01020300u},           {"", 0u},        {"10.x.0.1", 0x0A000001u},
      {"255.255.255.255", 0xFFFFFFFFu},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseIPv4Text(c.text), c.expected) << c.text;
}

// Numbering starts at 5 and passes over the PC's own number, here 6. After 254 the answer is 0,
// and it stays 0 on further calls instead of starting again.
TEST(WizardAddressesTest, HostNumbersSkipThePcsOwnAndEndAt254) {
  CWizardHostNumbers numbers;
  EXPECT_EQ(numbers.NextFreeHostNumber(6), 5);
  EXPECT_EQ(numbers.NextFreeHostNumber(6), 7);
  int last = 0;
  for (int n = numbers.NextFreeHostNumber(6); n != 0; n = numbers.NextFreeHostNumber(6))
    last = n;
  EXPECT_EQ(last, 254);
  EXPECT_EQ(numbers.NextFreeHostNumber(6), 0);
}

// Kind 0 asks for a device address, 1 for the mask and 2 for the gateway. Mask and gateway use up
// a number although their result does not show it: for the first PC the four calls take 5, 6, 7
// and 8, so the second device gets 192.168.1.8.
TEST(WizardAddressesTest, EveryAddressAskedForUsesAHostNumber) {
  struct Case {
    const char* pc;
    std::vector<int> kinds;
    QStringList expected;
  } cases[] = {
      {"192.168.1.100",
       {0, 1, 2, 0},
       {"192.168.1.5", "255.255.255.0", "192.168.1.1", "192.168.1.8"}},
      {"192.168.1.5", {0}, {"192.168.1.6"}},
      {"10.1.2.3", {2, 0}, {"10.1.2.1", "10.1.2.6"}},
  };
  for (const Case& c : cases) {
    // A fresh counter for each row, because numbers handed out are not given back.
    CWizardHostNumbers numbers;
    QStringList got;
    for (int kind : c.kinds)
      got << Dotted(numbers.MakeWizardAddress(kind, c.pc));
    EXPECT_EQ(got, c.expected) << c.pc;
  }
}

TEST(WizardAddressesTest, NoAddressWithoutALocalAddressOrForAnotherKind) {
  CWizardHostNumbers numbers;
  EXPECT_EQ(numbers.MakeWizardAddress(0, QString()), 0u);
  EXPECT_EQ(numbers.MakeWizardAddress(3, "192.168.1.100"), 0u);
  EXPECT_EQ(Dotted(numbers.MakeWizardAddress(0, "192.168.1.100")), "192.168.1.5")
      << "refused calls use no number";
}

// From 5 to 254 there are 250 numbers, and without the PC's own 100 that leaves 249 device
// addresses. The next request must give 0, since joining the subnet with host number 0 would name
// the network itself. Mask and gateway need no free number and are still answered.
TEST(WizardAddressesTest, OnceTheHostNumbersRunOutNoDeviceAddressIsOffered) {
  CWizardHostNumbers numbers;
  for (int i = 5; i < 255; ++i) { // the PC's own 100 is skipped
    if (i != 100) {
      ASSERT_NE(numbers.MakeWizardAddress(0, "192.168.1.100"), 0u) << i;
    }
  }
  EXPECT_EQ(numbers.MakeWizardAddress(0, "192.168.1.100"), 0u)
      << "not the network address 192.168.1.0";
  EXPECT_EQ(Dotted(numbers.MakeWizardAddress(1, "192.168.1.100")), "255.255.255.0");
  EXPECT_EQ(Dotted(numbers.MakeWizardAddress(2, "192.168.1.100")), "192.168.1.1");
}

} // namespace
