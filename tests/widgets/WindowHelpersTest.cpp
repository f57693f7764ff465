// The full-screen record of a frame window and the helpers on the windows inside a group box.
#include "widgets/WindowHelpers.h"
#include "widgets/FullScreenState.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

TEST(FullScreenStateTest, TheFrameRectangleCoversTheScreenWithTwoPixelsToSpareOrIsTheScreen) {
  const QRect screen(0, 0, 1920, 1080);
  struct Case {
    QRect frame, view, expected;
  } cases[] = {
      // A view as large as its frame: the frame grows by 2 on every side.
      {{100, 100, 800, 600}, {100, 100, 800, 600}, {-2, -2, 1924, 1084}},
      // A frame with a caption of 30 and borders of 4 around its view.
      {{10, 10, 808, 638}, {14, 40, 800, 604}, {-6, -32, 1932, 1118}},
      // A view larger than its frame would make the frame smaller than the screen: the screen.
      {{0, 0, 800, 600}, {0, 0, 805, 600}, screen},
      {{0, 0, 800, 600}, {-1, 0, 805, 600}, screen},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FullScreenState::CalcFullScreenRect(c.frame, c.view, screen), c.expected)
        << c.view.width();
  EXPECT_EQ(FullScreenState::CalcFullScreenRect(nullptr, nullptr), ScreenRect());
  QWidget frame;
  EXPECT_EQ(FullScreenState::CalcFullScreenRect(&frame, nullptr), ScreenRect());
}

TEST(FullScreenStateTest, FullScreenNeedsWindowsAndLeavingRestoresTheFrame) {
  FullScreenState state;
  EXPECT_FALSE(state.IsFullScreen());
  EXPECT_EQ(state.GetFullScreenSize(), ScreenRect().size());
  state.EnterFullScreen(); // no windows: nothing to enlarge
  EXPECT_FALSE(state.IsFullScreen());

  QWidget frame;
  QWidget* view = new QWidget(&frame);
  frame.setGeometry(50, 60, 400, 300);
  view->setGeometry(0, 0, 400, 300);
  frame.show();
  const QRect before = frame.frameGeometry();
  state.SetWindows(&frame, view);
  state.EnterFullScreen();
  EXPECT_TRUE(state.IsFullScreen());
  EXPECT_EQ(state.SavedRect(), before);
  EXPECT_GE(frame.width(), ScreenRect().width());
  state.LeaveFullScreen();
  EXPECT_FALSE(state.IsFullScreen());
  EXPECT_EQ(frame.geometry().size(), before.size());
  EXPECT_EQ(state.GetFullScreenSize(), ScreenRect().size());
}

class GroupBoxTest : public testing::Test {
protected:
  void SetUp() override {
    box = new QGroupBox("Look", &dialog);
    box->setGeometry(10, 10, 200, 120);
    for (int i = 0; i < 3; ++i) {
      checks[i] = new QCheckBox(QString("c%1").arg(i), &dialog);
      checks[i]->setGeometry(20, 30 + 30 * i, 150, 20);
    }
    crossing = new QCheckBox("crossing", &dialog);
    crossing->setGeometry(150, 100, 100, 20); // over the box's right edge
    outside = new QPushButton("outside", &dialog);
    outside->setGeometry(10, 140, 80, 24);
  }

  QWidget dialog;
  QGroupBox* box = nullptr;
  QCheckBox* checks[3] = {};
  QCheckBox* crossing = nullptr;
  QPushButton* outside = nullptr;
};

TEST_F(GroupBoxTest, OnlyAGroupBoxChangesItsContentsItselfIncluded) {
  QLabel label("label", &dialog);
  QRadioButton radio("radio", &dialog);
  for (QWidget* notABox : {static_cast<QWidget*>(outside), static_cast<QWidget*>(checks[0]),
                           static_cast<QWidget*>(&label), static_cast<QWidget*>(&radio)}) {
    EXPECT_EQ(EnableGroupBoxContents(notABox, FALSE), 0);
    EXPECT_EQ(GetGroupBoxCheckMask(notABox, 1, 2), -1);
  }
  EXPECT_TRUE(checks[0]->isEnabled());

  EXPECT_EQ(EnableGroupBoxContents(box, FALSE), 4); // the box and its three check boxes
  EXPECT_FALSE(box->isEnabled());
  for (QCheckBox* c : checks)
    EXPECT_FALSE(c->isEnabled());
  EXPECT_TRUE(crossing->isEnabled());
  EXPECT_TRUE(outside->isEnabled());
  EXPECT_EQ(EnableGroupBoxContents(box, TRUE), 4);
  EXPECT_TRUE(checks[2]->isEnabled());
}

TEST_F(GroupBoxTest, ChecksOfTheWindowsInsideAreSetShownAndReadAsAMask) {
  // Numbered in child order: 1 the box, 2..4 the check boxes.
  EXPECT_EQ(GetGroupBoxCheckMask(box, 2, 4), -1); // none checked
  EXPECT_EQ(SetGroupBoxChecks(box, BST_UNCHECKED, 3), 4);
  EXPECT_TRUE(checks[1]->isChecked());
  EXPECT_FALSE(checks[0]->isChecked());
  EXPECT_EQ(GetGroupBoxCheckMask(box, 2, 4), 1 << 2);
  EXPECT_EQ(SetGroupBoxChecks(box, BST_CHECKED, 3), 4);
  EXPECT_EQ(GetGroupBoxCheckMask(box, 2, 4), 0); // all checked

  dialog.show();
  EXPECT_EQ(ShowGroupBoxRange(box, 1, 3, 2), 4);
  EXPECT_FALSE(checks[2]->isVisible()); // number 4 lies outside the range
  EXPECT_TRUE(checks[1]->isVisible());
  EXPECT_FALSE(checks[0]->isEnabled()); // the checked one is disabled
  EXPECT_TRUE(checks[1]->isEnabled());
}
