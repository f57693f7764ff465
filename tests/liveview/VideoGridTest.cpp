// The video grid and its windows without devices, driven by mouse and keys: selection by click,
// layouts, swapping, maximising, full screen, the split selector and the alarm countdown. The
// pictures are left in the working folder (grid_9.png, split_selector.png).
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "liveview/LiveViewContext.h"
#include "liveview/LiveViewMessages.h"
#include "liveview/SplitWndDlg.h"
#include "liveview/VideoMngDlg.h"
#include "support/FakeClock.h"
#include "support/LookCheck.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"
#include "widgets/ColorStatic.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A real grid of preview windows is shown and driven with Qt mouse, key and close events, and the
// tests read back both its state and the colours of grabbed pictures, where kSelected marks the
// selection frame. The grid makes 36 windows at initialisation; layouts and pages show or hide
// them, while selection, swapping and maximising work on their indices. The fixture loads texts
// and skin before it builds the grid and releases the grid before it resets the skin. Language
// table, skin folder, tree context and live-view context are shared by the whole program, so a
// test that changes one affects those after it.
const QColor kSelected(5, 150, 210);

class VideoGridTest : public testing::Test {
protected:
  void SetUp() override {
    CLanTable::Global().Load("LanTable-en.xml");
    Skin::SetFolder(VZ_SKIN_DIR);
    grid = std::make_unique<CVideoMngDlg>(4);
    grid->OnInitDialog();
    grid->resize(640, 480);
    grid->show();
    // Mouse events and visibility checks need a window that is really on screen, so the set-up
    // fails here if the grid is not exposed in time.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  }
  void TearDown() override {
    grid.reset();
    Skin::SetFolder(QString());
  }

  // A child's geometry is in its parent's coordinates, so the result belongs to the grid and
  // callers convert it with the grid's own mapToGlobal.
  QPoint CenterOf(int index) const { return grid->PreviewWnd(index)->geometry().center(); }
  QColor FramePixel(const QImage& picture, int index) const {
    // The frame is drawn by the grid around the window, so the sample is taken one pixel left of
    // the cell's edge and 20 pixels down, clear of the corner.
    return picture.pixelColor(grid->PreviewWnd(index)->CellRect().topLeft() + QPoint(-1, 20));
  }

  std::unique_ptr<CVideoMngDlg> grid;
};

} // namespace

TEST_F(VideoGridTest, AClickSelectsAndALayoutChangeShowsItsWindows) {
  // The point lies on the picture below the title strip; a click on the strip would not select.
  QTest::mouseClick(grid->PreviewWnd(2), Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_EQ(grid->SelectedWindow(), 2);
  QImage picture = grid->grab().toImage();
  EXPECT_EQ(FramePixel(picture, 2), kSelected);
  EXPECT_NE(FramePixel(picture, 0), kSelected);
  EXPECT_EQ(grid->HitTestWindow(grid->mapToGlobal(CenterOf(3))), 3);
  // The grid is 640 x 480 here, so this is its middle, where the gaps between the four cells
  // cross.
  EXPECT_EQ(grid->HitTestWindow(grid->mapToGlobal(QPoint(320, 240))), -1) << "between cells";

  grid->SetSplitMode(9, 0);
  EXPECT_EQ(grid->WindowCount(), 9);
  EXPECT_EQ(grid->SelectedWindow(), 0) << "a new layout selects its first window";
  for (int i = 0; i < 36; ++i)
    EXPECT_EQ(grid->PreviewWnd(i)->isVisible(), i < 9) << i;
  // Pixels run from 0 to 639 and from 0 to 479, so a window that ends at 637, 477 leaves two
  // pixels free at the right and at the bottom.
  EXPECT_EQ(grid->PreviewWnd(8)->geometry().bottomRight(), QPoint(637, 477));
  grid->SelectWindow(9);
  EXPECT_EQ(grid->SelectedWindow(), 0) << "no window past the layout";
  QTest::mouseClick(grid->PreviewWnd(7), Qt::LeftButton, {}, QPoint(20, 30));
  picture = grid->grab().toImage();
  EXPECT_EQ(FramePixel(picture, 7), kSelected);
  EXPECT_TRUE(picture.save(QDir::current().absoluteFilePath("grid_9.png")));

  // A layout of 64 has more cells than the 36 windows, so the windows repeat. Cells are 80 x 60 in
  // rows of eight; the point below is in row 4, column 4, which is cell 4 * 8 + 4 = 36, and 36
  // windows on the count starts again at window 0.
  grid->SetSplitMode(64, 0);
  EXPECT_TRUE(grid->PreviewWnd(35)->isVisible());
  EXPECT_EQ(grid->HitTestWindow(grid->mapToGlobal(QPoint(4 * 80 + 40, 4 * 60 + 30))), 0)
      << "cell 36 holds window 0";
  grid->SetSplitMode(5, 0);
  EXPECT_EQ(grid->WindowCount(), 64) << "a count without a layout changes nothing";
}

TEST_F(VideoGridTest, TheWindowsComeWithInitialisationAndPagesFollowTheCounter) {
  CVideoMngDlg bare(4);
  EXPECT_EQ(bare.PreviewWnd(0), nullptr) << "no window before initialisation";
  EXPECT_EQ(bare.OnInitDialog(), 1);
  EXPECT_NE(bare.PreviewWnd(35), nullptr);
  EXPECT_TRUE(bare.RemoteControl().IsRunning()) << "initialisation starts the listener";

  grid->SetSplitMode(9, 0);
  EXPECT_EQ(grid->PageCounter(), 0);
  // A page shows the windows from page * count onward: page 1 of nine shows 9 to 17, and the
  // selection moves to the first of them.
  grid->LayoutNextPage();
  EXPECT_EQ(grid->PageCounter(), 1);
  for (int i = 0; i < 36; ++i)
    EXPECT_EQ(grid->PreviewWnd(i)->isVisible(), i >= 9 && i < 18) << i;
  EXPECT_EQ(grid->SelectedWindow(), 9);
  // The hit test gives the window's index over all pages, 10, and not its place on the page, which
  // is 1.
  EXPECT_EQ(grid->HitTestWindow(grid->PreviewWnd(10)->mapToGlobal(QPoint(20, 20))), 10);
  grid->resize(800, 600);
  EXPECT_EQ(grid->PageCounter(), 1) << "a size change lays out the same page";
  EXPECT_TRUE(grid->PreviewWnd(17)->isVisible());
  EXPECT_EQ(grid->SelectedWindow(), 9) << "a size change keeps the selection";
  // Thirty-six windows in nines make pages 0 to 3. From page 1 the three calls lead to 2, 3 and
  // again 3, since the last page does not wrap to the first.
  grid->LayoutNextPage();
  grid->LayoutNextPage();
  grid->LayoutNextPage();
  EXPECT_EQ(grid->PageCounter(), 3) << "the last page of 9 windows";
  EXPECT_TRUE(grid->PreviewWnd(27)->isVisible());
  // LayoutPage goes one page back, from 3 to 2, whose first window is 2 * 9 = 18.
  grid->LayoutPage();
  EXPECT_EQ(grid->PageCounter(), 2);
  EXPECT_TRUE(grid->PreviewWnd(18)->isVisible());
  grid->SetSplitMode(4, 0);
  EXPECT_EQ(grid->PageCounter(), 0) << "a new layout shows page 0";
  EXPECT_TRUE(grid->PreviewWnd(0)->isVisible());
}

TEST_F(VideoGridTest, NeighboursGapsAndASnapshotWithoutVideo) {
  grid->SelectNeighbour(-1);
  EXPECT_EQ(grid->SelectedWindow(), 3) << "back from the first wraps to the last";
  grid->SelectNeighbour(1);
  EXPECT_EQ(grid->SelectedWindow(), 0);

  // The canvas starts white, so whatever PaintGaps leaves alone can be told from what it paints.
  QImage picture(grid->size(), QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    // The inner block ends the painter before the picture is read, as an image should not be
    // examined while a painter is still active on it.
    QPainter painter(&picture);
    grid->PaintGaps(painter);
  }
  const QRect cell = grid->PreviewWnd(0)->CellRect();
  EXPECT_EQ(picture.pixelColor(320, 240), QColor(27, 27, 27)) << "between the cells";
  EXPECT_EQ(picture.pixelColor(cell.center()), Qt::white) << "the cells are the windows' own";
  EXPECT_EQ(picture.pixelColor(cell.topLeft() + QPoint(-1, 20)), kSelected);
  EXPECT_EQ(picture.pixelColor(grid->PreviewWnd(1)->CellRect().center()), Qt::white);

  EXPECT_EQ(grid->SnapshotSelected(), 0) << "no channel plays";
}

// 36 windows in the grid of a 1280 x 800 main window: each title strip shows the window's number,
// not a cut "Wind..."; with four windows the whole title stands. Picture: grid_36_titles.png.
TEST_F(VideoGridTest, SmallWindowsTitleThemselvesByTheirNumbers) {
  grid->resize(988, 680);
  grid->SetSplitMode(36, 0);
  QCoreApplication::processEvents();
  const QImage picture = grid->grab().toImage();
  EXPECT_TRUE(picture.save(QDir::current().absoluteFilePath("grid_36_titles.png")));
  // The width allowed below is measured in Arial at 12 pixels, so it holds as long as the strip
  // draws its title in that font.
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  const QFontMetrics metrics(font);
  for (int i = 0; i < 36; ++i) {
    CVideoPViewDlg* window = grid->PreviewWnd(i);
    // Title keeps the full text while ShownTitle is what the strip has room for, so a narrow
    // window changes the second and not the first.
    EXPECT_EQ(window->Title(), QString("Window %1").arg(i + 1));
    EXPECT_EQ(window->ShownTitle(), QString::number(i + 1)) << "window " << i;
    // The white letters end where the number ends.
    const QRect strip = window->geometry().adjusted(0, 0, 0, 14 - window->height());
    // The value stays -1 when no bright pixel is found, which fails the first check after the
    // scan.
    int inkRight = -1;
    // Columns are scanned from left to right over a strip 14 pixels high, so the last hit is the
    // right end of the lettering. The scan leaves out the rightmost 112 pixels and the strip's
    // upper and lower edge, and a grey value above 200 counts as white.
    for (int x = strip.left(); x < strip.left() + strip.width() - 112; ++x)
      for (int y = strip.top() + 2; y < strip.bottom() - 1; ++y)
        if (qGray(picture.pixel(x, y)) > 200)
          inkRight = x - strip.left();
    EXPECT_GT(inkRight, 4) << "window " << i << " has a title";
    // The text begins 4 pixels in and one pixel is allowed for smoothing. Window 9 may thus reach
    // 4 + the width of "10" + 1, which a longer title would pass.
    EXPECT_LE(inkRight, 4 + metrics.horizontalAdvance(QString::number(i + 1)) + 1)
        << "window " << i;
  }
  grid->SetSplitMode(4, 0);
  EXPECT_EQ(grid->PreviewWnd(0)->ShownTitle(), "Window 1");
}

TEST_F(VideoGridTest, ADoubleClickMaximisesAndRestoresAWindow) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(1);
  const QRect cell = wnd->geometry();
  QTest::mouseDClick(wnd, Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_EQ(grid->IsSingleWindow(), 1);
  // 2 pixels left, 4 top, 4 right and 2 bottom; the selection frame fills that margin.
  EXPECT_EQ(wnd->geometry(), QRect(2, 4, 634, 474));
  EXPECT_FALSE(grid->PreviewWnd(0)->isVisible());
  // This corner belongs to window 0 in the layout of four; in single-window mode the hit test
  // answers with the maximised window instead.
  EXPECT_EQ(grid->HitTestWindow(grid->mapToGlobal(QPoint(5, 5))), 1);
  QImage picture = grid->grab().toImage();
  // The window covers x 2 to 635 and y 4 to 477, so each of the four points lies one pixel outside
  // one of its sides.
  for (QPoint frame : {QPoint(1, 200), QPoint(300, 3), QPoint(636, 200), QPoint(300, 478)})
    EXPECT_EQ(picture.pixelColor(frame), kSelected) << frame.x() << "," << frame.y();
  EXPECT_NE(picture.pixelColor(300, 1), kSelected) << "above the frame";
  EXPECT_NE(picture.pixelColor(638, 200), kSelected) << "right of the frame";
  EXPECT_TRUE(picture.save(QDir::current().absoluteFilePath("grid_maximised.png")));

  // Selecting another index (closing all does) keeps the maximised window selected and framed.
  grid->CloseAllWindows();
  // The selected index and the selected window part here: the index goes back to 0, while
  // SelectedPreviewWnd keeps giving the maximised window until the mode ends.
  EXPECT_EQ(grid->SelectedWindow(), 0);
  EXPECT_EQ(grid->SelectedPreviewWnd(), wnd);
  EXPECT_TRUE(wnd->isVisible());
  EXPECT_FALSE(grid->PreviewWnd(0)->isVisible());
  EXPECT_EQ(wnd->geometry(), QRect(2, 4, 634, 474));
  EXPECT_EQ(grid->grab().toImage().pixelColor(300, 3), kSelected);
  // A size change lays the page out again: its one window 2 pixels in at the left and top.
  grid->resize(600, 400);
  EXPECT_EQ(grid->SelectedPreviewWnd(), wnd);
  EXPECT_EQ(wnd->geometry(), QRect(2, 2, 594, 394));

  QTest::mouseDClick(wnd, Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_EQ(grid->IsSingleWindow(), 0);
  // The cell was measured at 640 x 480, so the grid returns to that size before the comparison.
  grid->resize(640, 480);
  EXPECT_EQ(wnd->geometry(), cell);
  EXPECT_TRUE(grid->PreviewWnd(0)->isVisible());
  EXPECT_EQ(grid->SelectedWindow(), 1);
  EXPECT_EQ(grid->SelectedPreviewWnd(), wnd);
  grid->SelectWindow(3);
  EXPECT_EQ(grid->SelectedPreviewWnd(), grid->PreviewWnd(3)) << "out of single-window mode";

  grid->SetSplitMode(1, 0);
  QTest::mouseDClick(grid->PreviewWnd(0), Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_EQ(grid->IsSingleWindow(), 0) << "one window is never maximised";
}

TEST_F(VideoGridTest, TheTitleStripNeitherSelectsNorMaximisesItsWindow) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(2);
  const QPoint onStrip(30, CVideoPViewDlg::kTitleHeight / 2);
  const QPoint onPicture(30, 40);
  // Selecting window 0 first makes a wrong selection of window 2 visible in the checks on the
  // strip.
  grid->SelectWindow(0);
  QTest::mouseClick(wnd, Qt::LeftButton, {}, onStrip);
  EXPECT_EQ(grid->SelectedWindow(), 0) << "a click on the strip";
  QTest::mouseDClick(wnd, Qt::LeftButton, {}, onStrip);
  EXPECT_EQ(grid->IsSingleWindow(), 0) << "a double click on the strip";
  QTest::mouseClick(wnd, Qt::LeftButton, {}, onPicture);
  EXPECT_EQ(grid->SelectedWindow(), 2) << "a click on the picture";

  // Escape and Enter stop at the window.
  for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    // A key event starts out accepted, and QWidget's own handler ignores it, which would pass it
    // to the parent. Escape must not travel on from here, since the full-screen host leaves on
    // that key.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(wnd, &press);
    EXPECT_TRUE(press.isAccepted()) << key;
  }
}

TEST_F(VideoGridTest, TheZoomButtonsWearTheSignOfTheirStep) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  // Both buttons are enabled so that the comparison is between their signs and not between a
  // normal and a greyed look.
  wnd->Button(16108)->setEnabled(true);
  wnd->Button(1520)->setEnabled(true);
  const QImage out = wnd->Button(16108)->grab().toImage();
  const QImage in = wnd->Button(1520)->grab().toImage();
  ASSERT_EQ(out.size(), in.size());
  EXPECT_GT(look::ExtraInk(in, out), 0) << "the button that zooms in wears the +";
}

TEST_F(VideoGridTest, SwappedWindowsTakeEachOthersCellsAndIndices) {
  CVideoPViewDlg* first = grid->PreviewWnd(0);
  CVideoPViewDlg* third = grid->PreviewWnd(2);
  // Both rectangles are taken before the swap, because afterwards the windows report the exchanged
  // ones.
  const QRect cellA = first->geometry();
  const QRect cellC = third->geometry();
  grid->SwapWindows(0, 2);
  EXPECT_EQ(grid->PreviewWnd(0), third);
  EXPECT_EQ(grid->PreviewWnd(2), first);
  EXPECT_EQ(first->geometry(), cellC);
  EXPECT_EQ(third->geometry(), cellA);
  EXPECT_EQ(third->Index(), 0);
  // The title is rebuilt from the new index plus one, so the window moved to index 0 is called 1.
  EXPECT_EQ(third->Title(), GetLanText(10098) + "1");
  // Index 0 was selected and held the window that now sits at 2, so the selection goes along with
  // its window.
  EXPECT_EQ(grid->SelectedWindow(), 2);
  // Swapping an index with itself, or with 40 where the indices end at 35, leaves the windows as
  // they are.
  grid->SwapWindows(1, 1);
  grid->SwapWindows(1, 40);
  EXPECT_EQ(grid->PreviewWnd(1)->Index(), 1);
}

TEST_F(VideoGridTest, FullScreenMovesTheGridIntoAHostThatOnlyEscLeaves) {
  QWidget parent;
  parent.resize(700, 520);
  grid->setParent(&parent);
  parent.show();
  // Leaving full screen puts the grid back to this rectangle, which the last geometry check
  // compares.
  grid->m_normalRect = QRect(0, 0, 640, 480);
  grid->SetFullScreen(1);
  ASSERT_EQ(grid->IsFullScreen(), 1);
  auto* host = qobject_cast<CFullScreenDlg*>(grid->parentWidget());
  ASSERT_TRUE(host);
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(grid->size(), host->size());
  host->close();
  EXPECT_TRUE(host->isVisible()) << "the window's close is refused";
  QTest::keyClick(host, Qt::Key_Return);
  EXPECT_EQ(grid->IsFullScreen(), 1);
  QTest::keyClick(host, Qt::Key_Escape);
  EXPECT_EQ(grid->IsFullScreen(), 0);
  EXPECT_EQ(grid->parentWidget(), &parent);
  // The host is still asked after Esc, so it may be hidden at that moment but not yet destroyed.
  EXPECT_FALSE(host->isVisible());
  EXPECT_EQ(grid->geometry(), QRect(0, 0, 640, 480));
  grid->setParent(nullptr); // the fixture owns the grid
}

// The program may end while the grid is in full screen: the grid then lives in its own host, which
// goes with the grid and must not take the grid with it a second time.
TEST_F(VideoGridTest, AGridThatEndsInFullScreenGoesOnce) {
  QWidget parent;
  grid->setParent(&parent);
  parent.show();
  grid->SetFullScreen(1);
  ASSERT_TRUE(qobject_cast<CFullScreenDlg*>(grid->parentWidget()));
  grid.reset();
  EXPECT_TRUE(parent.findChildren<CVideoMngDlg*>().isEmpty());
}

TEST_F(VideoGridTest, TheSplitSelectorAsksTheMainWindowForALayout) {
  MessageRecorder main;
  // The recorder stands in for the main window. The registration outlives this test's locals, so
  // it is cleared at the end, before the recorder goes.
  RegisterMainWindow(main.GetSafeHwnd());
  CSplitWndDlg selector;
  selector.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector));
  QTest::mouseClick(selector.Button(9), Qt::LeftButton);
  QTest::mouseClick(selector.Button(16), Qt::LeftButton);
  // The selector's messages are handled from the event queue, so the queue has to run before the
  // recorder is read. The window count travels in wParam and lParam stays 0.
  QCoreApplication::processEvents();
  ASSERT_EQ(main.messages.size(), 2u);
  EXPECT_EQ(main.messages[0].message, WM_SET_SPLIT_MODE);
  EXPECT_EQ(main.messages[1].wParam, WPARAM(16));
  EXPECT_EQ(main.messages[1].lParam, 0);
  EXPECT_TRUE(selector.Button(16)->GetChecked());
  EXPECT_FALSE(selector.Button(9)->GetChecked());
  EXPECT_TRUE(selector.grab().save(QDir::current().absoluteFilePath("split_selector.png")));

  // While groups cycle, a click neither sends a message nor moves the check mark, so 16 stays
  // checked. The mode is shared and is set back below.
  TreeContext().PreviewMode = kPreviewGroupCycle;
  QTest::mouseClick(selector.Button(1), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(main.messages.size(), 2u) << "a running view-group sequence keeps its layout";
  EXPECT_TRUE(selector.Button(16)->GetChecked());
  TreeContext().PreviewMode = kPreviewSingle;
  RegisterMainWindow(HWND());
}

TEST_F(VideoGridTest, AnAlarmMarkEndsWithItsCountdown) {
  // The clock is replaced before the window exists, so the window's timers run on the fake time.
  FakeClock clock;
  CVideoPViewDlg window(0);
  LiveViewContext().ClearAlarmStatusTime = 5;
  window.SetAlarmState(1);
  // The countdown is 5 seconds, so the mark is still on after 4000 ms. The second alarm starts it
  // anew there: at 8000 ms just 4 seconds have passed since, and at 9000 ms the 5 seconds are full
  // and the mark goes.
  clock.Advance(4000);
  EXPECT_EQ(window.AlarmOn(), 1);
  window.SetAlarmState(1); // a new alarm restarts the countdown
  clock.Advance(4000);
  EXPECT_EQ(window.AlarmOn(), 1);
  clock.Advance(1000);
  EXPECT_EQ(window.AlarmOn(), 0);
}

TEST_F(VideoGridTest, TheHiddenStaticsStandReadyAndACloseEndsTheTimers) {
  FakeClock clock;
  CVideoPViewDlg window(0);
  window.resize(352, 288);
  for (int id : CVideoPViewDlg::kTitleStaticIds) {
    auto* title = window.findChild<CColorStatic*>(QString::number(id));
    ASSERT_TRUE(title) << id;
    EXPECT_TRUE(title->isHidden());
    EXPECT_EQ(title->GetTextColor(), RGB(10, 10, 10));
  }
  auto* transfer = window.findChild<QWidget*>(QString::number(CVideoPViewDlg::kTransferStaticId));
  ASSERT_TRUE(transfer);
  EXPECT_TRUE(transfer->isHidden());
  EXPECT_EQ(transfer->geometry(), window.Surface()->geometry()) << "it takes the video's place";
  window.ShowTitleStrip(0);
  // The posted events are delivered first so that the new layout is in place. Without the strip
  // the surface fills the 352 x 288 window except for one pixel on each side, hence 350 x 286.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(transfer->geometry(), QRect(1, 1, 350, 286));

  window.close();
  LiveViewContext().ClearAlarmStatusTime = 5;
  window.SetAlarmState(1);
  // Ten seconds are twice the countdown, so a timer still alive would have cleared the mark.
  clock.Advance(10000);
  EXPECT_EQ(window.AlarmOn(), 1) << "the countdown's timer ended with the close";
}

TEST(GridRulesTest, AChannelsTitleNamesItsDeviceAndItselfEvenWhenOneHoldsTheOther) {
  // The two names are joined by a hyphen as they stand, with no part dropped even when one name
  // contains or equals the other.
  EXPECT_EQ(PreviewTitle("Gate", "Camera 1"), "Gate-Camera 1");
  EXPECT_EQ(PreviewTitle("Gate", "Gate Camera 1"), "Gate-Gate Camera 1");
  EXPECT_EQ(PreviewTitle("gate", "Gate"), "gate-Gate");
}

TEST(GridRulesTest, TitlesScrollOneCharacterATickAndStartOver) {
  struct Case {
    QString shown, full;
    bool fits;
    QString expect;
  };
  // A title that fits is replaced by the full one; otherwise its first character goes, and an
  // empty rest starts over with the full title. The camera sign is one character of two UTF-16
  // units, and both must go together, since half a pair would be left as an unreadable character.
  const Case cases[] = {
      {"Gate-Camera 1", "Gate-Camera 1", false, "ate-Camera 1"},
      {"Camera 1", "Gate-Camera 1", true, "Gate-Camera 1"},
      {"Gate", "Gate", true, "Gate"},
      {QString::fromUtf16(u"\U0001F4F7cam"), "x", false, "cam"},
      {"", "Gate", false, "Gate"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScrolledTitle(c.shown, c.full, c.fits), c.expect) << c.shown.toStdString();
}
