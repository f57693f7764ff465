// The continuous PTZ inputs without devices: the vector drive and the lens controls against a
// clock given by the test, the joystick's maths, its capture cadence over a joystick the test
// plays, and the Linux joystick device over a virtual one made with uinput where allowed.
#include "liveview/PtzDrive.h"
#include "liveview/DlgJoyConfig.h"
#include "liveview/JoystickControl.h"
#include "liveview/KeyBoard.h"
#include "liveview/PreviewMenu.h"
#include "liveview/PreviewMouse.h"
#include "liveview/VideoSetDlg.h"
#include "widgets/SkinTheme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/uinput.h>
#include <unistd.h>

#include <optional>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Sent = std::vector<std::tuple<int, int, int>>;

// Stands in for the device: it keeps the commands a drive sends, in order, as command and two
// parameters.
struct Recorder {
  Sent sent;
  // The returned sender points back to this recorder, which must outlive it. Making a new sender
  // for each call is fine, since they append to the same list.
  PtzSender Sender() {
    return [this](int c, int p1, int p2) { sent.emplace_back(c, p1, p2); };
  }
  // Hands over the list and leaves it empty, so each check sees just what was sent since the
  // previous one.
  Sent Take() { return std::exchange(sent, {}); }
};

} // namespace

TEST(PtzDrive, VectorSequenceWithDeadBandAndRepeat) {
  struct Step {
    int x, y;
    std::int64_t at;
    Sent expected;
    const char* why;
  };
  // The rows run in order on one drive, and each depends on the state left by those before it. At
  // 150 the changes of 3 and 2 stay within the dead band. The command sent at 350 is repeated at
  // 1350, exactly 1000 ms later, while 900 is too early. The first parameter stays 32 whether the
  // deflection is 30, 40 or 160, and a change in y alone at 1500 sends the horizontal command
  // again too.
  const Step steps[] = {
      {0, 0, 0, {}, "unchanged rest sends nothing"},
      {30, 0, 100, {{4, 32, 0}}, "right"},
      {33, 2, 150, {}, "both within the dead band of 5"},
      {40, 0, 350, {{4, 32, 0}}, "x moved by 10"},
      {40, 0, 900, {}, "unchanged before the second is up"},
      {40, 0, 1350, {{4, 32, 0}}, "repeated once a second while moving"},
      {-40, 40, 1400, {{3, 32, 0}, {2, 32, 0}}, "diagonal: horizontal first"},
      {-40, -40, 1500, {{3, 32, 0}, {1, 32, 0}}, "up"},
      {0, 0, 1600, {{0, 0, 0}}, "stop"},
      {0, 0, 5000, {}, "not moving: no repeat at rest"},
      {0, -160, 5100, {{1, 32, 0}}, "Ctrl+Up: the same command as -40"},
  };
  CPtzDrive drive;
  Recorder r;
  for (const Step& s : steps) {
    drive.DriveByVector(s.x, s.y, s.at, r.Sender());
    EXPECT_EQ(r.Take(), s.expected) << s.why;
  }
  // The last step left a deflection without a stop after it, so the drive must still count as
  // moving.
  EXPECT_TRUE(drive.Moving());
}

TEST(PtzDrive, LensControlsRepeatWhileHeldAndStopOnce) {
  CPtzDrive drive;
  Recorder r;
  // Switching off a control that was never on must not send a stop, which could interrupt another
  // movement.
  drive.Lens(PtzLens::ZoomIn, 0, 0, r.Sender());
  EXPECT_EQ(r.Take(), Sent{}) << "off while off";
  drive.Lens(PtzLens::ZoomIn, 1, 10, r.Sender());
  // Only 490 ms have passed since the first command, so the two calls together leave one entry.
  drive.Lens(PtzLens::ZoomIn, 1, 500, r.Sender());
  EXPECT_EQ(r.Take(), (Sent{{9, 32, 0}}));
  drive.Lens(PtzLens::ZoomIn, 1, 1010, r.Sender());
  EXPECT_EQ(r.Take(), (Sent{{9, 32, 0}})) << "held: again after a second";
  drive.Lens(PtzLens::ZoomIn, 0, 1100, r.Sender());
  // The control is already off here, so this call must add no second stop.
  drive.Lens(PtzLens::ZoomIn, 0, 3000, r.Sender());
  EXPECT_EQ(r.Take(), (Sent{{0, 0, 0}})) << "one stop";

  // With the vector at rest, the output comes from the two buttons alone. Both are held at once
  // and are sent in index order, button 0 first.
  const int both[2] = {1, 1};
  drive.DriveWithButtons(0, 0, both, 4000, r.Sender());
  EXPECT_EQ(r.Take(), (Sent{{14, 45, 0}, {13, 45, 0}})) << "button 0 closes, 1 opens the iris";
  // The three controls are pressed at the same time value and each still sends at once, so one
  // control's repeat timer does not hold back another's. Zoom goes out with 32, focus with 45 like
  // the iris.
  drive.Lens(PtzLens::ZoomOut, 1, 4000, r.Sender());
  drive.Lens(PtzLens::FocusPlus, 1, 4000, r.Sender());
  drive.Lens(PtzLens::FocusMinus, 1, 4000, r.Sender());
  EXPECT_EQ(r.Take(), (Sent{{10, 32, 0}, {12, 45, 0}, {11, 45, 0}}));
}

TEST(JoystickMaths, StickThrottleAndButtons) {
  struct Case {
    JOYINFOEX in;
    int x, y, a0, a1, throttle, zoom;
  };
  // The inputs are x, y, z and the button bits. An axis is its distance from 32768 divided by 128:
  // 46 * 128 gives 46, while 45 still counts as centre. The throttle runs backwards, z 0 being 100
  // and 65535 being 0, and is cut to whole percent: 32767 * 100 / 65535 gives 49. The
  // half-throttle row expects 127, more than the 124 that 49 percent of 255 would give, so
  // movement must not be scaled by the rounded figure.
  const Case cases[] = {
      {{32768, 32768, 32768, 0}, 0, 0, 0, 0, 49, 0}, // at rest, throttle in the middle
      {{32768 + 45 * 128, 32768 - 45 * 128, 0, 0}, 0, 0, 0, 0, 100, -1}, // inside the centre
      {{32768 + 46 * 128, 32768, 0, 0}, 46, 0, 0, 0, 100, -1},
      {{65535, 0, 0, 0}, 255, -255, 0, 0, 100, -1},      // full deflection, kept in -255..255
      {{65535, 65535, 32768, 0}, 127, 127, 0, 0, 49, 0}, // scaled by the throttle
      {{65535, 32768, 65535, 0}, 0, 0, 0, 0, 0, 1},      // throttle closed: no movement, zoom in
      {{32768, 32768, 32768, 1}, 0, 0, 1, 0, 49, 0},
      {{32768, 32768, 32768, 2}, 0, 0, 0, 1, 49, 0},
      {{32768, 32768, 32768, 7}, 0, 0, 1, 1, 49, 0},          // button 2 does nothing
      {{0x1FFFF, 32768, 0x10000, 0}, 255, 0, 0, 0, 100, -1},  // only the low 16 bits count
      {{32768, 32768, 65535 - 29490, 0}, 0, 0, 0, 0, 44, 1},  // P 44: zoom in
      {{32768, 32768, 65535 - 36700, 0}, 0, 0, 0, 0, 56, -1}, // P 56: zoom out
  };
  for (const Case& c : cases) {
    const JOYSTICK_DRIVE d = JoystickDrive(c.in);
    // Comparing the six results as one tuple shows them together when a row fails.
    EXPECT_EQ(std::make_tuple(d.x, d.y, d.actions[0], d.actions[1], d.throttle, d.zoom),
              std::make_tuple(c.x, c.y, c.a0, c.a1, c.throttle, c.zoom))
        << c.in.dwXpos << "," << c.in.dwYpos << "," << c.in.dwZpos << "," << c.in.dwButtons;
  }
}

namespace {

// A joystick the test plugs in and pulls out.
struct PlayedJoystick : IJoystick {
  bool present = false;
  // Counts failed attempts as well, which lets the tests see how often and how widely a joystick
  // is looked for.
  int captures = 0;
  // The number of the joystick held, or -1 while none is; Read refuses input in the latter case.
  int captured = -1;
  JOYINFOEX state;
  bool Capture(int number) override {
    ++captures;
    // Number 0 is refused even when the joystick is present, so a caller has to go on to the
    // second number to succeed.
    if (!present || number != 1)
      return false;
    captured = number;
    return true;
  }
  bool Read(JOYINFOEX* info) override {
    // Clearing present makes the read fail while captured stays set. That is how a joystick pulled
    // out during use looks to its owner, who learns of it from the failed read.
    if (!present || captured < 0)
      return false;
    *info = state;
    return true;
  }
  void Release() override { captured = -1; }
};

} // namespace

TEST(JoystickControl, CapturesOnEveryFifthTickAndNoticesLossOnce) {
  auto owned = std::make_unique<PlayedJoystick>();
  // The control takes ownership in the next line, so this plain pointer must be fetched before the
  // move and is valid just as long as the control lives.
  PlayedJoystick* joy = owned.get();
  CJoystickControl control(std::move(owned));
  std::vector<int> notices;
  control.Notify = [&](int id) { notices.push_back(id); };
  // With no channel selected there is nothing to drive, which leaves the capture and its notices
  // as the subject of the test.
  control.SelectedChannel = [] { return nullptr; };

  for (int tick = 0; tick < 10; ++tick)
    control.OnTimer();
  EXPECT_EQ(joy->captures, 4) << "ticks 1 and 6, each trying joystick 0 and then 1";
  EXPECT_EQ(control.JoystickId(), -1);
  EXPECT_TRUE(notices.empty());

  joy->present = true;
  // Five ticks are enough to include one search, at tick 11, wherever the count stands. Number 0
  // fails there and number 1 is taken.
  for (int tick = 0; tick < 5; ++tick)
    control.OnTimer();
  EXPECT_EQ(control.JoystickId(), 1) << "the second joystick";
  EXPECT_EQ(notices, std::vector<int>{10911});
  control.OnTimer();
  control.OnTimer();
  EXPECT_EQ(notices.size(), 1u) << "polled, no more notices";

  joy->present = false;
  // One tick is enough: a held joystick is read on each tick, so its loss does not wait for the
  // next fifth one.
  control.OnTimer();
  EXPECT_EQ(control.JoystickId(), -1);
  EXPECT_EQ(notices, (std::vector<int>{10911, 10912}));
}

namespace {

// A virtual joystick through the kernel's uinput; joydev gives it a js node.
class VirtualJoystick {
public:
  // Returns false if the device cannot be opened or set up, and the test then skips. The event
  // types and codes have to be declared before UI_DEV_CREATE, because the kernel fixes the
  // device's abilities at that point.
  bool Create() {
    m_fd = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
      return false;
    ioctl(m_fd, UI_SET_EVBIT, EV_KEY);
    // The trigger has the lower key code of the two, so joydev numbers it 0 and the thumb button
    // 1.
    ioctl(m_fd, UI_SET_KEYBIT, BTN_TRIGGER);
    ioctl(m_fd, UI_SET_KEYBIT, BTN_THUMB);
    ioctl(m_fd, UI_SET_EVBIT, EV_ABS);
    // The braces zero the whole record, so the axes get no fuzz and no flat centre that would
    // alter the values read back.
    uinput_user_dev dev{};
    std::snprintf(dev.name, sizeof dev.name, "vz test joystick");
    dev.id.bustype = BUS_VIRTUAL;
    for (int axis : {ABS_X, ABS_Y, ABS_Z}) {
      ioctl(m_fd, UI_SET_ABSBIT, axis);
      // A range symmetrical around 0 lets the extreme values come through joydev unscaled, which
      // the exact checks of the positions rely on.
      dev.absmin[axis] = -32767;
      dev.absmax[axis] = 32767;
    }
    // The device is created only after the whole record was written. On failure the descriptor
    // stays in m_fd, and the destructor closes it.
    if (write(m_fd, &dev, sizeof dev) != ssize_t(sizeof dev) || ioctl(m_fd, UI_DEV_CREATE) < 0)
      return false;
    return true;
  }
  // Removes the device before closing the descriptor it was made through; without an open
  // descriptor there is nothing to undo.
  ~VirtualJoystick() {
    if (m_fd >= 0) {
      ioctl(m_fd, UI_DEV_DESTROY);
      ::close(m_fd);
    }
  }
  // The record's time stays zero, as the kernel stamps events itself. A failed write is ignored
  // here and would show up as a wrong reading in the test.
  void Emit(int type, int code, int value) {
    input_event e{};
    e.type = std::uint16_t(type);
    e.code = std::uint16_t(code);
    e.value = value;
    (void)!write(m_fd, &e, sizeof e);
  }
  // Ends a report. The kernel holds the events emitted before it until then, so without this call
  // the reader might not see them.
  void Sync() { Emit(EV_SYN, SYN_REPORT, 0); }

private:
  // Stays -1 until the device is opened, which is what the destructor checks.
  int m_fd = -1;
};

} // namespace

TEST(LinuxJoystick, ReadsAVirtualJoystickInTheOriginalRanges) {
  // A folder that does not exist has to behave like an unplugged joystick: both calls return
  // false.
  auto absent = MakeLinuxJoystick(QStringLiteral("/nonexistent"));
  JOYINFOEX info;
  EXPECT_FALSE(absent->Capture(0));
  EXPECT_FALSE(absent->Read(&info)) << "no joystick, no input";

  VirtualJoystick virt;
  // Many build machines give no access to uinput, so this counts as a skip and not as a failure.
  if (!virt.Create())
    GTEST_SKIP() << "cannot open /dev/uinput here; the joystick device is not tested";
  QStringList before = QDir(QStringLiteral("/dev/input")).entryList({QStringLiteral("js*")});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const QStringList after = QDir(QStringLiteral("/dev/input")).entryList({QStringLiteral("js*")});
  QString node;
  for (const QString& n : after)
    if (!before.contains(n))
      node = n;
  if (node.isEmpty())
    node = after.isEmpty() ? QString() : after.last();
  if (node.isEmpty())
    GTEST_SKIP() << "no joydev node for the virtual joystick";
  auto joystick = MakeLinuxJoystick();
  // Dropping the two letters of the name leaves the number that Capture takes, so js3 gives 3.
  ASSERT_TRUE(joystick->Capture(node.mid(2).toInt()));
  virt.Emit(EV_ABS, ABS_X, 32767);
  virt.Emit(EV_ABS, ABS_Y, -32767);
  virt.Emit(EV_KEY, BTN_THUMB, 1);
  virt.Sync();
  // The events travel through the kernel, so the read has to leave them time to arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(joystick->Read(&info));
  // The kernel's signed values are moved up by 32768: 32767 becomes 65535 and -32767 becomes 1.
  // The thumb button is number 1, hence bit value 2.
  EXPECT_EQ(info.dwXpos, 65535u);
  EXPECT_EQ(info.dwYpos, 1u);
  EXPECT_EQ(info.dwButtons, 2u);
  const JOYSTICK_DRIVE d = JoystickDrive(info);
  // The signs alone are checked, because the amounts also depend on the throttle, which this test
  // never moves.
  EXPECT_GT(d.x, 0);
  EXPECT_LT(d.y, 0);
  EXPECT_EQ(d.actions[1], 1);
}

TEST(PreviewMouse, HoverZonesOfAWindow) {
  // At this size the left strip covers x 6 to 34, the right one 308 to 336, which is 44 to 16
  // pixels from the edge, and the bottom band y 239 to 262. The limits are inclusive, so the rows
  // probe both sides of them. Where strips overlap the sides win: 308,19 lies in the top band too
  // and still gives the right zone. Without the title strip the top band sits higher.
  const QSize w(352, 288);
  const struct {
    int x, y;
    bool title;
    int zone;
  } cases[] = {
      {6, 100, true, kZoneLeft},     {34, 262, true, kZoneLeft},   {5, 100, true, kZoneNone},
      {35, 100, true, kZoneNone},    {20, 250, true, kZoneLeft}, // left and bottom: the left wins
      {308, 19, true, kZoneRight},   {336, 262, true, kZoneRight}, {307, 100, true, kZoneNone},
      {337, 100, true, kZoneNone},   {320, 18, true, kZoneTop}, // the right starts below y 18
      {200, 239, true, kZoneBottom}, {200, 238, true, kZoneNone},  {200, 262, true, kZoneBottom},
      {200, 263, true, kZoneNone},   {200, 17, true, kZoneTop},    {200, 54, true, kZoneTop},
      {200, 16, true, kZoneNone},    {200, 55, true, kZoneNone},   {200, 6, false, kZoneTop},
      {200, 34, false, kZoneTop},    {200, 40, false, kZoneNone},  {20, 20, true, kZoneLeft},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PreviewHoverZone({c.x, c.y}, w, c.title), c.zone)
        << c.x << "," << c.y << (c.title ? " with" : " without") << " the title strip";
  // These are the command numbers the vector drive sends for up, down, left and right, with 0 as
  // its stop, so their order matters to the movement.
  const int commands[] = {PreviewZoneCommand(kZoneTop), PreviewZoneCommand(kZoneBottom),
                          PreviewZoneCommand(kZoneLeft), PreviewZoneCommand(kZoneRight),
                          PreviewZoneCommand(kZoneNone)};
  EXPECT_EQ(std::vector<int>(std::begin(commands), std::end(commands)),
            (std::vector<int>{1, 2, 3, 4, 0}));
}

TEST(PreviewMouse, DigitalZoomRectangles) {
  const QSize cif(352, 288), client(352, 288);
  // A ZOOM_RECT lists x1, x2, y1, y2, both horizontal limits first, and not the corner pairs one
  // might expect.
  const ZOOM_RECT whole{0, 352, 0, 288};
  const struct {
    int level;
    ZOOM_RECT current;
    QPoint mouse;
    ZOOM_RECT expected;
    const char* why;
  } cases[] = {
      {0, {10, 20, 30, 40}, {5, 5}, whole, "level 0: the whole picture"},
      {6, whole, {176, 144}, {88, 264, 72, 216}, "half size around the centre"},
      {11, whole, {176, 144}, {161, 191, 132, 156}, "level 11: 30 x 24"},
      {6, whole, {10, 10}, {0, 176, 0, 144}, "past the top left: moved inside"},
      {6, whole, {350, 280}, {176, 352, 144, 288}, "past the bottom right: moved inside"},
      {6, {88, 264, 72, 216}, {0, 144}, {0, 176, 72, 216}, "the mouse maps into the shown part"},
      {3, whole, {176, 144}, {44, 308, 36, 252}, "integer sizes: 264 x 216"},
  };
  // The expected sizes fit taking level twelfths off the picture in whole numbers: at level 11,
  // 352 * 11 / 12 is 322, leaving 30, and 288 loses 264, leaving 24. The mouse is first mapped
  // into the part shown: in the row with 0,144 it falls on x 88 and y 72 + 144 * 144 / 288 = 144,
  // and the new 176 x 144 part is centred there.
  for (const auto& c : cases)
    EXPECT_EQ(DigitalZoomRect(c.level, cif, c.current, c.mouse, client), c.expected) << c.why;
  // A client without size gives no scale for mapping the mouse, so the current zoom is dropped
  // instead of dividing by zero.
  EXPECT_EQ(DigitalZoomRect(5, cif, whole, {1, 1}, {0, 0}), whole) << "no client: the whole";
}

TEST(PreviewMouse, DraggingAZoomedPictureStaysInsideWithItsSize) {
  const QSize cif(352, 288), client(88, 72); // one client pixel is two of the shown part
  const ZOOM_RECT half{88, 264, 72, 216};
  const struct {
    ZOOM_RECT current;
    QPoint drag;
    ZOOM_RECT expected;
    const char* why;
  } cases[] = {
      {half, {10, 0}, {68, 244, 72, 216}, "right shows the part further left, scaled x2"},
      {half, {0, -5}, {88, 264, 82, 226}, "up shows the part further down"},
      {half, {100, 0}, {0, 176, 72, 216}, "past the left edge: x1 = 0, width kept"},
      {half, {-500, -500}, {176, 352, 144, 288}, "past the bottom right: at the edges"},
      {{0, 352, 0, 288}, {30, 30}, {0, 352, 0, 288}, "the whole picture does not move"},
  };
  // The picture follows the hand, so the rectangle moves against the drag: 10 client pixels to the
  // right are 20 picture pixels, and x1 goes from 88 to 68. A drag of 100 would put x1 at -112; it
  // stops at 0 and x2 at 176, since cutting off one side alone would change the zoom.
  for (const auto& c : cases)
    EXPECT_EQ(PanZoomRect(c.current, c.drag, client, cif), c.expected) << c.why;
}

TEST(PreviewMouse, AZoomRectangleFollowsTheOtherStream) {
  // The main picture has exactly twice the sub picture's width and height, so converting there and
  // back loses nothing.
  const ZOOM_RECT main{0, 704, 0, 576}, sub{0, 352, 0, 288};
  const struct {
    ZOOM_RECT current, from, to, expected;
    const char* why;
  } cases[] = {
      {main, main, sub, sub, "the whole main picture is the whole sub picture"},
      {{88, 264, 72, 216}, sub, main, {176, 528, 144, 432}, "the same part, twice the pixels"},
      {{176, 528, 144, 432}, main, sub, {88, 264, 72, 216}, "and back"},
      {{10, 20, 30, 40}, {}, sub, sub, "the old size unknown: the whole new picture"},
      {{10, 20, 30, 40}, main, {}, {}, "the new size unknown: unknown"},
  };
  // Each limit is scaled by the new size over the old, as in 88 * 704 / 352 = 176. An empty
  // rectangle stands for an unknown size and cannot serve as a divisor, which is why those two
  // rows have results of their own.
  for (const auto& c : cases)
    EXPECT_EQ(ScaleZoomRect(c.current, c.from, c.to), c.expected) << c.why;
}

TEST(PreviewMouse, AreaZoomValuesAndRequest) {
  // Width 340 makes the horizontal scale 255 / 340, or 0.75, while height 255 leaves y as it is,
  // so a mix-up of the axes shows.
  const QSize surface(340, 255);
  const struct {
    QPoint start, end;
    std::optional<AREA_ZOOM> values;
    const char* why;
  } cases[] = {
      {{34, 51}, {170, 204}, AREA_ZOOM{25, 51, 127, 204, 1}, "downwards: scaled to 0..255"},
      {{170, 204}, {34, 51}, AREA_ZOOM{25, 51, 127, 204, 0}, "upwards: normalised, 0"},
      {{10, 10}, {17, 100}, std::nullopt, "7 pixels wide: nothing"},
      {{10, 10}, {100, 17}, std::nullopt, "7 pixels high: nothing"},
      {{10, 10}, {18, 18}, AREA_ZOOM{7, 10, 13, 18, 1}, "8 by 8 is enough"},
      {{0, 0}, {340, 255}, AREA_ZOOM{0, 0, 255, 255, 1}, "the whole surface"},
      {{100, 100}, {200, -14}, AREA_ZOOM{75, 0, 150, 100, 0}, "up onto the title strip: top 0"},
      {{-30, 10}, {400, 300}, AREA_ZOOM{0, 10, 255, 255, 1}, "beyond every edge: the edges"},
      {{100, 3}, {200, -40}, std::nullopt, "above the picture it is a thin band"},
  };
  // Fractions are cut: x 34 gives 25.5 and so 25, and 170 gives 127. The last value tells the
  // drag's direction, 1 for down and 0 for up, which is lost once the corners are sorted. Clipping
  // to the surface comes before the size check: the drag from y 3 to -40 keeps a height of 3 and
  // yields nothing, although the mouse travelled 43 pixels.
  for (const auto& c : cases)
    EXPECT_EQ(AreaZoomValues(c.start, c.end, surface), c.values) << c.why;
  // The request carries the five values in the order of the struct's fields, so reordering those
  // would change the request.
  EXPECT_EQ(AreaZoomPath({25, 51, 127, 204, 1}), "/vb.htm?areazoomcontrol=25,51,127,204,1");
}

TEST(PreviewMenu, ItemsFollowTheWindowsState) {
  using namespace PreviewCommand;
  // Reduces a menu to its command ids in display order, so a comparison covers both which items
  // are there and their sequence.
  const auto ids = [](const PREVIEW_MENU& menu) {
    std::vector<UINT> out;
    for (const PREVIEW_MENU_ITEM& item : menu.items)
      out.push_back(item.id);
    return out;
  };
  PREVIEW_MENU_STATE empty;
  EXPECT_EQ(ids(PreviewMenuItems(empty)), std::vector<UINT>{TitleStrips});
  EXPECT_EQ(PreviewMenuItems(empty).itemWidth, 165);
  empty.fullScreen = true;
  EXPECT_EQ(ids(PreviewMenuItems(empty)), (std::vector<UINT>{TitleStrips, LeaveFullScreen}));

  PREVIEW_MENU_STATE noChannel;
  // The channel stays unset here: playing without one must give an empty menu, not even the title
  // strip item that an idle window offers.
  noChannel.playing = true;
  EXPECT_TRUE(PreviewMenuItems(noChannel).items.empty()) << "playing without a channel";

  PREVIEW_MENU_STATE playing;
  playing.playing = playing.channel = playing.connected = playing.configRight = true;
  playing.stream = 1;
  playing.sound = true;
  const PREVIEW_MENU menu = PreviewMenuItems(playing);
  EXPECT_EQ(menu.itemWidth, 180);
  EXPECT_EQ(menu.itemHeight, 21);
  EXPECT_EQ(ids(menu),
            (std::vector<UINT>{Stream0, Stream1, Snapshot, TimedCapture, Sound, Talk, LocalRecord,
                               RecordAll, Close, CloseAll, RemoteConfig, TitleStrips}));
  // The checks by index rest on the order compared just above; an item added to the menu shifts
  // the positions 0, 1, 4 and 11.
  EXPECT_TRUE(menu.items[0].inStreamSubmenu && menu.items[1].inStreamSubmenu);
  EXPECT_FALSE(menu.items[0].checked);
  EXPECT_TRUE(menu.items[1].checked) << "the device's stream";
  EXPECT_TRUE(menu.items[4].checked) << "sound on";
  EXPECT_TRUE(menu.items[11].checked) << "title strip shown";
  for (const PREVIEW_MENU_ITEM& item : menu.items)
    EXPECT_FALSE(item.grayed) << item.id;

  // Both conditions are withdrawn together, so the list below mixes their effects. Choosing a
  // stream, closing and the title strips stay usable without a connection.
  playing.connected = false;
  playing.configRight = false;
  std::vector<UINT> grey;
  for (const PREVIEW_MENU_ITEM& item : PreviewMenuItems(playing).items)
    if (item.grayed)
      grey.push_back(item.id);
  EXPECT_EQ(grey, (std::vector<UINT>{Snapshot, TimedCapture, Sound, Talk, LocalRecord, RecordAll,
                                     RemoteConfig}))
      << "not connected: the capture items; no device right: the remote configuration";

  // The state still says playing and disconnected, yet transfer overrides it and reduces the menu
  // to the snapshot.
  playing.transfer = true;
  EXPECT_EQ(ids(PreviewMenuItems(playing)), std::vector<UINT>{Snapshot});
}

TEST(KeyBoard, DefinitionsBindingsAndTheArrowKeys) {
  QTemporaryDir dir;
  const QString path = dir.filePath("key");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The entries cover a repeated name, a key with a letter behind its digits, a key beyond one
  // byte and an element without a key.
  file.write("<?xml version=\"1.0\"?>\n<ShortKeyElem>\n"
             "<Snapshot Ctrl=\"Y\" Shift=\"N\" Key=\"83\"/>\n"
             "<Record Alt=\"Y\" Shift=\"Y\" Key=\"82x\"/>\n"
             "<Snapshot Key=\"70\"/>\n"
             "<Wide Key=\"300\"/>\n<Nothing/>\n</ShortKeyElem>\n");
  file.close();

  TKeyBoard keys;
  EXPECT_FALSE(keys.AddKeyMsg("Snapshot", {})) << "nothing loaded yet";
  EXPECT_FALSE(TKeyBoard().LoadShortKeys(dir.filePath("missing")));
  ASSERT_TRUE(keys.LoadShortKeys(path));
  // Five elements give four definitions, since the second Snapshot does not replace the first.
  EXPECT_EQ(keys.Definitions().size(), 4u);
  EXPECT_EQ(keys.Definitions().at("Snapshot").key, 83) << "the first of a name stays";
  EXPECT_TRUE(keys.Definitions().at("Snapshot").ctrl);
  EXPECT_EQ(keys.Definitions().at("Record").key, 82) << "leading digits";
  EXPECT_TRUE(keys.Definitions().at("Record").alt && keys.Definitions().at("Record").shift);
  EXPECT_EQ(keys.Definitions().at("Nothing").key, 0);

  int snapshots = 0, records = 0;
  // Serves as the widget the Record binding is tied to. It starts hidden, which must keep the
  // shortcut from firing until it is shown.
  QWidget gate;
  EXPECT_TRUE(keys.AddKeyMsg("Snapshot", {nullptr, false, [&] { ++snapshots; }}));
  EXPECT_TRUE(keys.AddKeyMsg("Record", {&gate, true, [&] { ++records; }}));
  // An unknown name is reported as success, unlike a key out of range, so the return value does
  // not tell whether a binding was made.
  EXPECT_TRUE(keys.AddKeyMsg("Unknown", {})) << "an unknown name adds nothing";
  EXPECT_FALSE(keys.AddKeyMsg("Wide", {})) << "a key above 255";

  std::vector<std::tuple<int, int>> driven;
  // A made-up address is enough because the test's Drive ignores the pointer; it must never be
  // dereferenced.
  keys.ConnectedChannel = [] { return reinterpret_cast<CDeviceBase*>(0x10); };
  keys.Drive = [&](CDeviceBase*, int x, int y) { driven.emplace_back(x, y); };

  using E = TKeyBoard::KEY_EVENT;
  // The flags after the key are the release, then Ctrl, then Shift and Alt, and then the arrows
  // held, beginning with left, right and up. Bindings act on the release, so holding a key down
  // does not repeat the action.
  EXPECT_FALSE(keys.OnKeyMessage(E{83, false, true})) << "a press never matches a binding";
  EXPECT_TRUE(keys.OnKeyMessage(E{83, true, true}));
  EXPECT_EQ(snapshots, 1);
  EXPECT_FALSE(keys.OnKeyMessage(E{82, true, false, true, true})) << "hidden gate";
  gate.show();
  EXPECT_TRUE(keys.OnKeyMessage(E{82, true, false, true, true}));
  EXPECT_EQ(records, 1);

  // Arrows drive on the press, 40 per direction: left gives -40,0 and with Ctrl -160,0. With left,
  // right and up held, the first two cancel and 0,-40 remains. Releasing the last arrow sends 0,0,
  // which is the stop.
  EXPECT_TRUE(keys.OnKeyMessage(E{37, false, false, false, false, true}));
  EXPECT_TRUE(keys.OnKeyMessage(E{37, false, true, false, false, true}));
  EXPECT_TRUE(keys.OnKeyMessage(E{38, false, false, false, false, true, true, true}));
  EXPECT_TRUE(keys.OnKeyMessage(E{40, true}));
  EXPECT_EQ(driven, (std::vector<std::tuple<int, int>>{{-40, 0}, {-160, 0}, {0, -40}, {0, 0}}))
      << "Ctrl times four; left and right together count as neither";
  // With nobody to drive, the arrow is reported as not handled, so it remains free for other uses.
  keys.ConnectedChannel = [] { return nullptr; };
  EXPECT_FALSE(keys.OnKeyMessage(E{39})) << "no connected channel";
  EXPECT_FALSE(keys.OnKeyMessage(E{65})) << "not an arrow";
}

TEST(PreviewMouse, RestoreFrameLevels) {
  const int frames[] = {RestoreFrames(-1), RestoreFrames(0), RestoreFrames(1),
                        RestoreFrames(2),  RestoreFrames(3), RestoreFrames(4),
                        RestoreFrames(5),  RestoreFrames(6), RestoreFrames(7)};
  // The levels are not evenly spaced: level 1 gives 5 and level 2 already 15, after which each
  // adds 5 up to 35. Numbers outside 0 to 6 give -1.
  EXPECT_EQ(std::vector<int>(std::begin(frames), std::end(frames)),
            (std::vector<int>{-1, 0, 5, 15, 20, 25, 30, 35, -1}));
}

TEST(ColourPage, RangesOfTheDevicesRecord) {
  std::int32_t record[20] = {};
  // Takes a byte offset and writes two 32-bit values there, low and then high: offset 8 fills
  // elements 2 and 3.
  const auto put = [&](int byte, int low, int high) {
    record[byte / 4] = low;
    record[byte / 4 + 1] = high;
  };
  put(8, 0, 100);   // brightness
  put(16, 10, 20);  // hue
  put(24, 5, 250);  // saturation
  put(32, 50, 300); // contrast: beyond a byte
  const COLOUR_RANGES ranges = ColourRangesFromRecord(reinterpret_cast<unsigned char*>(record));
  EXPECT_EQ(ranges, (COLOUR_RANGES{{{0, 100}, {0, 255}, {5, 250}, {10, 20}}}))
      << "in slider order brightness, contrast, saturation, hue; an unsound range keeps 0..255";
  // Here both limits of a range are 0, which leaves a slider no room, so the full 0 to 255 is
  // kept.
  std::int32_t empty[20] = {};
  EXPECT_EQ(ColourRangesFromRecord(reinterpret_cast<unsigned char*>(empty))[0],
            (std::pair{0, 255}));
}

TEST(JoystickPage, NamesAPressedButtonOnItsOwnTimer) {
  auto owned = std::make_unique<PlayedJoystick>();
  // The page takes ownership below; the pointer is kept to change the joystick's state while the
  // page uses it.
  PlayedJoystick* joy = owned.get();
  joy->present = true;
  ApplySkinTheme();
  TDlgJoyConfig page(std::move(owned));
  page.show();
  EXPECT_EQ(page.JoystickId(), -1);
  // The handler is called directly, so the test does not depend on real time. Showing the page has
  // captured nothing so far; the first tick does.
  page.OnTimer(TDlgJoyConfig::kTimerJoystick);
  EXPECT_EQ(page.JoystickId(), 1) << "joystick 0 is missing: the second is taken";
  EXPECT_EQ(joy->captures, 2);

  QPushButton* one = page.Button(TDlgJoyConfig::kButton1Id);
  QPushButton* two = page.Button(TDlgJoyConfig::kButton2Id);
  const struct {
    std::uint32_t buttons;
    const char* one;
    const char* two;
  } looks[] = {{1, "Button Press", "BUTTON2"},
               {3, "Button Press", "BUTTON2"},
               {2, "Button Press", "Button Press"},
               {0, "Button1", "BUTTON2"}};
  for (const auto& look : looks) {
    joy->state.dwButtons = look.buttons;
    page.OnTimer(TDlgJoyConfig::kTimerJoystick);
    EXPECT_EQ(one->text(), look.one) << look.buttons;
    EXPECT_EQ(two->text(), look.two) << look.buttons;
  }
  // A foreign text reveals whether the page writes the caption again. It restores just on the
  // change from pressed to released, so this text must survive.
  one->setText("kept");
  page.OnTimer(TDlgJoyConfig::kTimerJoystick);
  EXPECT_EQ(one->text(), "kept") << "a second look without a button restores nothing";
  EXPECT_TRUE(page.grab().save(QDir::current().absoluteFilePath("joystick_page.png")));

  joy->present = false;
  page.OnTimer(TDlgJoyConfig::kTimerJoystick);
  EXPECT_EQ(page.JoystickId(), -1) << "a failed read lets the joystick go";
}

TEST(PreviewMouse, SectorsOfThePictureBelowTheTitleStrip) {
  // 352 x 288: sectors of 117 x 91 pixels from y = 14.
  struct Case {
    int x, y, sector;
  };
  // The sectors are numbered row by row: 200,150 lies in column 200 / 117 = 1 and row (150 - 14) /
  // 91 = 1, so 1 * 3 + 1 = 4. Whole-number division leaves a rest at the edges that belongs to no
  // sector: x 351 is 3 * 117 and y 287 is 14 + 3 * 91, and both give -1.
  const Case cases[] = {{0, 14, 0},    {116, 104, 0},  {117, 14, 1},   {350, 14, 2},  {0, 105, 3},
                        {200, 150, 4}, {350, 195, 5},  {0, 196, 6},    {233, 286, 7}, {350, 286, 8},
                        {10, 13, -1},  {351, 100, -1}, {100, 287, -1}, {-1, 50, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(PreviewSector({c.x, c.y}, {352, 288}, 14), c.sector) << c.x << "," << c.y;
  // Below the strip 2 pixels remain, and a third of that is 0 in whole numbers, so the size must
  // be checked before dividing by it.
  EXPECT_EQ(PreviewSector({0, 14}, {3, 16}, 14), -1) << "no room for a sector";
}
