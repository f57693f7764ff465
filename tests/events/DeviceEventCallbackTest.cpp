// The device-event callback: every device code and the record-connection flag against the
// message it posts, and the text of an event copied into the message it goes with.
#include "events/DeviceEventCallback.h"
#include "device/ObjectRegistry.h"
#include "events/DeviceEventMessages.h"
#include "support/MessageRecorder.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr unsigned long kId = 41;
constexpr unsigned long kFlagged = 0x800000 | kId;

struct Case {
  long code;
  UINT live;    // posted for a live connection, 0 for nothing
  UINT flagged; // posted with the record-connection flag, 0 for nothing
  bool text;
};

const Case kCases[] = {
    {0, 2074, 2074, false},  {1, 2075, 2075, false},   {2, 2076, 2076, false},
    {3, 2077, 2077, false},  {4, 0, 0, false},         {5, 0, 0, false},
    {6, 0, 0, false},        {7, 0, 0, false},         {256, 2081, 2081, true},
    {257, 2082, 2082, true}, {258, 0, 0, false},       {259, 2084, 2084, true},
    {260, 2085, 2085, true}, {261, 2086, 2086, true},  {262, 0, 0, false},
    {263, 2088, 2088, true}, {512, 2089, 2089, false}, {513, 2090, 0, false},
    {514, 2091, 0, false},   {515, 2092, 0, false},    {600, 600, 0, false},
    {601, 601, 0, false},    {602, 602, 0, false},     {603, 603, 0, false},
    {604, 604, 0, false},    {605, 605, 0, false},     {768, 2093, 0, true},
    {769, 2094, 0, false},   {-1, 0, 0, false},        {8, 0, 0, false},
    {264, 2083, 2083, true}, {265, 2087, 2087, true},  {266, 2095, 2095, false},
    {267, 0, 0, false},
    {516, 0, 0, false},      {599, 0, 0, false},       {606, 0, 0, false},
    {770, 0, 0, false},      {2074, 0, 0, false},
};

struct MainWindowScope {
  explicit MainWindowScope(HWND window) { RegisterMainWindow(window); }
  ~MainWindowScope() { RegisterMainWindow(HWND()); }
};

} // namespace

TEST(DeviceEventCallback, EveryCodeAndFlagMapsToItsMessageOrToNone) {
  for (const Case& c : kCases) {
    for (const unsigned long user : {kId, kFlagged}) {
      const UINT expected = user == kId ? c.live : c.flagged;
      const std::optional<DeviceEventRoute> route = RouteDeviceCode(c.code, user);
      EXPECT_EQ(route ? route->message : 0u, expected) << "code " << c.code << " user " << user;
      if (route) {
        EXPECT_EQ(route->carriesText, c.text) << "code " << c.code;
      }
    }
  }
}

// What the table says reaches the main window: the message, the user value unchanged and, for
// the text codes, a copy of the text; lParam 0 for the others.
TEST(DeviceEventCallback, PostsTheMessageOfEachCodeWithTheUserValueUnchanged) {
  MessageRecorder main;
  MainWindowScope scope(main.GetSafeHwnd());
  char text[] = "/rec/2026_01_05/P_01/08_00_00.asf";
  size_t expectedCount = 0;
  for (const Case& c : kCases)
    for (const unsigned long user : {kId, kFlagged}) {
      OnDeviceMessage(nullptr, c.code, text, reinterpret_cast<void*>(std::uintptr_t(user)));
      expectedCount += (user == kId ? c.live : c.flagged) ? 1 : 0;
    }
  ASSERT_TRUE(WaitUntil([&] { return main.messages.size() >= expectedCount; }));
  size_t i = 0;
  for (const Case& c : kCases)
    for (const unsigned long user : {kId, kFlagged}) {
      const UINT expected = user == kId ? c.live : c.flagged;
      if (!expected)
        continue;
      const MessageRecorder::Message& m = main.messages.at(i++);
      EXPECT_EQ(m.message, expected) << "code " << c.code;
      EXPECT_EQ(m.wParam, user) << "code " << c.code;
      if (!c.text) {
        EXPECT_EQ(m.lParam, 0) << "code " << c.code;
      }
    }
  EXPECT_EQ(main.messages.size(), expectedCount);
}

// The adapter may reuse its buffer as soon as the callback returns: the handler still reads the
// text of its own event.
TEST(DeviceEventCallback, TheTextIsCopiedIntoTheMessage) {
  struct TextReader : MessageTarget {
    std::vector<std::pair<UINT, std::string>> seen;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override {
      seen.emplace_back(message, lParam ? reinterpret_cast<const char*>(lParam) : "(none)");
      return 0;
    }
  } main;
  MainWindowScope scope(main.GetSafeHwnd());
  char buffer[64];
  const char* const names[] = {"first.asf", "second.asf", "snap.jpg", "alarm.asf"};
  const long codes[] = {256, 259, 768, 260};
  for (int i = 0; i < 4; ++i) {
    std::strcpy(buffer, names[i]);
    OnDeviceMessage(nullptr, codes[i], buffer, reinterpret_cast<void*>(std::uintptr_t(kId)));
    std::memset(buffer, 'X', sizeof buffer - 1); // the adapter's next use of its buffer
    buffer[sizeof buffer - 1] = 0;
  }
  OnDeviceMessage(nullptr, 256, nullptr, reinterpret_cast<void*>(std::uintptr_t(kId)));
  ASSERT_TRUE(WaitUntil([&] { return main.seen.size() == 5; }));
  EXPECT_EQ(main.seen[0], std::make_pair(UINT(2081), std::string("first.asf")));
  EXPECT_EQ(main.seen[1], std::make_pair(UINT(2084), std::string("second.asf")));
  EXPECT_EQ(main.seen[2], std::make_pair(UINT(2093), std::string("snap.jpg")));
  EXPECT_EQ(main.seen[3], std::make_pair(UINT(2085), std::string("alarm.asf")));
  EXPECT_EQ(main.seen[4], std::make_pair(UINT(2081), std::string())) << "no name: empty text";
}

TEST(DeviceEventCallback, WithoutAMainWindowNothingIsPostedAndNothingFails) {
  RegisterMainWindow(HWND());
  char text[] = "lost.asf";
  for (const Case& c : kCases)
    OnDeviceMessage(nullptr, c.code, text, reinterpret_cast<void*>(std::uintptr_t(kId)));
  MessageRecorder late;
  MainWindowScope scope(late.GetSafeHwnd());
  QCoreApplication::processEvents();
  EXPECT_TRUE(late.messages.empty());
}

// A main window that is gone: the post fails and its copy of the text goes with it.
TEST(DeviceEventCallback, AClosedMainWindowLosesTheEvent) {
  HWND closed;
  {
    MessageRecorder gone;
    closed = gone.GetSafeHwnd();
  }
  MainWindowScope scope(closed);
  char text[] = "gone.asf";
  OnDeviceMessage(nullptr, 256, text, reinterpret_cast<void*>(std::uintptr_t(kId)));
  QCoreApplication::processEvents();
  SUCCEED();
}

// A device that floods events faster than the main window takes them fills a bounded queue; the
// rest is dropped and counted, and once the window caught up, events get through again.
TEST(DeviceEventCallback, AFloodWaitsInABoundedQueue) {
  MessageRecorder main;
  MainWindowScope scope(main.GetSafeHwnd());
  const std::uint64_t droppedBefore = DroppedDeviceEvents();
  auto raise = [] { OnDeviceMessage(nullptr, 512, nullptr, reinterpret_cast<void*>(kId)); };
  for (int i = 0; i < 3 * kMaxWaitingDeviceEvents; ++i)
    raise(); // nothing is delivered meanwhile: this thread is the window's
  EXPECT_EQ(DroppedDeviceEvents() - droppedBefore, 2u * kMaxWaitingDeviceEvents);
  ASSERT_TRUE(WaitUntil([&] { return main.messages.size() >= size_t(kMaxWaitingDeviceEvents); }));
  raise();
  ASSERT_TRUE(WaitUntil([&] { return main.messages.size() > size_t(kMaxWaitingDeviceEvents); }));
  EXPECT_EQ(main.messages.size(), size_t(kMaxWaitingDeviceEvents) + 1);
  EXPECT_EQ(DroppedDeviceEvents() - droppedBefore, 2u * kMaxWaitingDeviceEvents);
}
