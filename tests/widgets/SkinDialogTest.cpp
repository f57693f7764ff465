// A skinned panel built from nothing but its INI file and images: its size, the places and looks
// of its controls, real clicks reaching the hooks by name, the look-ups, the right-click menu and
// the window shape; and the panels of the generated skin.
#include "SkinFixture.h"

#include "widgets/MenuResource.h"
#include "widgets/MyMenu.h"
#include "widgets/SkinButton.h"
#include "widgets/SkinDialog.h"
#include "widgets/SkinLabel.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// Every picture of the test skin shows its own coordinates, so a crop shows where it came from:
// red and green are x and y, blue tells the state.
constexpr int kMainBlue = 100, kOverBlue = 200, kDownBlue = 50, kDisabledBlue = 150;

// The sides must stay within 256, as a colour component holds no more. Pixel (30, 25) of the Over
// picture is (30, 25, 200), so one sample gives both the place and the state.
QImage coordinates(QSize size, int blue) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixelColor(x, y, QColor(x, y, blue));
  return image;
}

// The four numbers after a button's second field are edges, not sizes: 10,10,60,40 is 50 wide and
// 30 high. BTN_ONE appears twice to show that look-ups stop at the first, and ChartRec and
// chartrec differ only in case. The title's colour has commas of its own inside the brackets,
// which must not split the field.
const QByteArray kSkin = "[Screen]\r\n"
                         "Main=main.png\r\n"
                         "Mask=mask.png\r\n"
                         "Over=over.png\r\n"
                         "Down=down.png\r\n"
                         "Disabled=disabled.png\r\n"
                         "[BUTTONINFO]\r\n"
                         "1=BTN_ONE,0,10,10,60,40,First,P\r\n"
                         "2=BTN_TWO,0,70,10,120,40,,Toggle\r\n"
                         "3=BTN_ONE,0,130,10,180,40,,\r\n"
                         "[TEXTINFO]\r\n"
                         "1=STATIC_TITLE,0,RGB(255, 128, 0),0,10,60,190,80,Title,0,0\r\n"
                         "2=ChartRec,0,255,0,10,82,190,98,Chart,0,0\r\n"
                         "3=chartrec,0,255,0,0,0,5,5,x,0,0\r\n";

// Writes each hook call down as text, in order, so that a test can compare the whole sequence at
// once.
class RecordingPanel : public CSkinDialog {
public:
  QStringList calls;
  QList<QPair<QString, QPoint>> moves;
  std::function<void(const QString&)> onClick;

  void OnButtonClicked(const QString& name) override {
    calls << "clicked " + name;
    // Runs after the call is noted, so the record is complete even if the function rebuilds the
    // panel's controls. An empty std::function would throw when called, hence the check.
    if (onClick)
      onClick(name);
  }
  void OnButtonPressed(const QString& name) override { calls << "pressed " + name; }
  void OnLabelClicked(const QString& name) override { calls << "label " + name; }
  void OnSkinMouseMove(const QString& name, int x, int y) override {
    moves.append({name, QPoint(x, y)});
  }
  BOOL OnCommand(UINT id) override {
    calls << QString("command %1").arg(id);
    return TRUE;
  }
};

// A click where a person would click: on whatever control of the panel lies under the point.
bool sameArea(const QRegion& a, const QRegion& b) { return a.xored(b).isEmpty(); }

// QTest delivers straight to the widget it is given, so the child under the point has to be found
// first, as a window system would. The point is then turned into that child's coordinates: (30,
// 25) on the panel is (20, 15) on the first button. Where there is no child, the panel itself gets
// the click.
void clickAt(QWidget* panel, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* target = panel->childAt(at);
  if (!target)
    target = panel;
  QTest::mouseClick(target, button, {}, target->mapFrom(panel, at));
}

} // namespace

class SkinDialogTest : public OwnSkin {
protected:
  void SetUp() override {
    OwnSkin::SetUp();
    coordinates({200, 100}, kMainBlue).save(mainPath("main.png"));
    // Larger than the main picture, so that the panel's size tells which of the two it was taken
    // from.
    coordinates({210, 120}, 0).save(mainPath("mask.png"));
    coordinates({200, 100}, kOverBlue).save(mainPath("over.png"));
    coordinates({200, 100}, kDownBlue).save(mainPath("down.png"));
    coordinates({200, 100}, kDisabledBlue).save(mainPath("disabled.png"));
    writeMain("panel.ini", kSkin);
  }

  // Writes the INI file, points the panel at it and shows it. A test may pass other contents; they
  // replace what SetUp wrote.
  void open(const QByteArray& ini = kSkin) {
    writeMain("panel.ini", ini);
    panel_.SetSkinFile(mainPath("panel.ini"));
    // Moved away from the screen's corner, so that the mouse position set next lies outside the
    // panel.
    panel_.move(50, 50);
    QCursor::setPos(QPoint(0, 0)); // the mouse starts off the panel
    panel_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_));
  }
  QColor shown(QPoint at) { return panel_.grab().toImage().pixelColor(at); }

  RecordingPanel panel_;
};

TEST_F(SkinDialogTest, BuildsItsControlsFromTheIniFileAlone) {
  open();
  EXPECT_EQ(panel_.size(), QSize(210, 120)) << "the panel takes the Mask picture's size";
  ASSERT_EQ(panel_.Buttons().size(), 3);
  // The edges of the INI file turned into position and size: the second button runs from 70 to 120
  // and is 50 wide.
  const QRect places[] = {{10, 10, 50, 30}, {70, 10, 50, 30}, {130, 10, 50, 30}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(panel_.Buttons()[i]->geometry(), places[i]);
    // Indexes count from 0 in the order of the list, while the keys in the INI file start at 1.
    EXPECT_EQ(panel_.Buttons()[i]->Index(), i);
    EXPECT_TRUE(panel_.Buttons()[i]->isVisible());
  }
  EXPECT_EQ(panel_.Buttons()[1]->Name(), "BTN_TWO");
  EXPECT_TRUE(panel_.Buttons()[1]->IsToggle());
  EXPECT_FALSE(panel_.Buttons()[0]->IsToggle());
  EXPECT_EQ(panel_.Buttons()[0]->toolTip(), "First");

  ASSERT_EQ(panel_.Labels().size(), 3);
  const CSkinLabel* title = panel_.Labels()[0];
  EXPECT_EQ(title->geometry(), QRect(10, 60, 180, 20));
  // RGB(255, 128, 0) has red in the lowest byte: 255 + 128 * 256 = 33023.
  EXPECT_EQ(title->GetTextColor(), 33023u);
  EXPECT_EQ(title->GetText(), "Title");
  EXPECT_EQ(title->VerticalScrollBar(), nullptr);
  const CSkinLabel* chart = panel_.Labels()[1];
  // The name ChartRec alone brings a scroll bar. Its range is empty here because the one short
  // line leaves nothing to scroll.
  ASSERT_NE(chart->VerticalScrollBar(), nullptr);
  EXPECT_EQ(chart->VerticalScrollBar()->maximum(), 0);
  EXPECT_EQ(panel_.Labels()[2]->VerticalScrollBar(), nullptr) << "the name compares exactly";

  // The panel shows the main picture 1:1; each control the same picture under itself, so the
  // whole reads as one picture; beyond the main picture the panel is black.
  for (QPoint at : {QPoint(5, 5), QPoint(20, 20), QPoint(175, 35), QPoint(100, 95)})
    EXPECT_EQ(shown(at), QColor(at.x(), at.y(), kMainBlue)) << at.x() << "," << at.y();
  // Inside the panel's 210 by 120, but outside the main picture's 200 by 100.
  EXPECT_EQ(shown(QPoint(205, 115)), QColor(Qt::black));
}

TEST_F(SkinDialogTest, EachButtonShowsTheCropOfItsStatePicture) {
  open();
  // Points of the panel. Both are (20, 15) in their own button, since the buttons start at (10,
  // 10) and (70, 10).
  const QPoint one(30, 25), two(90, 25);
  QTest::mouseMove(&panel_, one);
  QTest::mouseMove(panel_.childAt(one), QPoint(20, 15));
  EXPECT_EQ(shown(one), QColor(30, 25, kOverBlue));
  QTest::mousePress(panel_.childAt(one), Qt::LeftButton, {}, QPoint(20, 15));
  EXPECT_EQ(shown(one), QColor(30, 25, kDownBlue));
  QTest::mouseRelease(panel_.childAt(one), Qt::LeftButton, {}, QPoint(20, 15));
  EXPECT_EQ(shown(one), QColor(30, 25, kMainBlue)) << "a click ends the hover until it moves";

  // Acts by name on the first BTN_ONE, the button under the sampled point. It is enabled again so
  // that the rest starts from the usual state.
  panel_.EnableButton("BTN_ONE", FALSE);
  EXPECT_EQ(shown(one), QColor(30, 25, kDisabledBlue));
  panel_.EnableButton("BTN_ONE", TRUE);

  panel_.SetButtonCheck("BTN_TWO", TRUE);
  EXPECT_TRUE(panel_.GetButtonCheck("BTN_TWO"));
  EXPECT_EQ(shown(two), QColor(90, 25, kDownBlue));
  // Hovering would show blue 200 on an unchecked button; the check outranks it and keeps 50.
  QTest::mouseMove(panel_.childAt(two), QPoint(20, 15));
  EXPECT_EQ(shown(two), QColor(90, 25, kDownBlue)) << "a checked toggle stays down";
}

TEST_F(SkinDialogTest, RealClicksReachTheHooksWithTheControlsNames) {
  open();
  clickAt(&panel_, QPoint(30, 25));
  clickAt(&panel_, QPoint(150, 25)); // the second button of the same name
  clickAt(&panel_, QPoint(100, 70));
  clickAt(&panel_, QPoint(100, 90));
  clickAt(&panel_, QPoint(200, 110)); // the panel itself
  // Neither this right click nor the click on the bare panel appears in the list below: the hooks
  // answer only to the left button on a control.
  clickAt(&panel_, QPoint(30, 25), Qt::RightButton);
  // A button reports the press and then the click, a label only its click. Both buttons named
  // BTN_ONE report the same text, so a hook cannot tell them apart by name.
  EXPECT_EQ(panel_.calls, (QStringList{"pressed BTN_ONE", "clicked BTN_ONE", "pressed BTN_ONE",
                                       "clicked BTN_ONE", "label STATIC_TITLE", "label ChartRec"}));

  // A press that is released off the button is no click.
  panel_.calls.clear();
  QWidget* two = panel_.childAt(QPoint(90, 25));
  QTest::mousePress(two, Qt::LeftButton, {}, QPoint(5, 5));
  // In the panel this is 70 - 30 = 40 across and 10 + 5 = 15 down, which is over the first
  // BTN_ONE. That button must not report a click either.
  QTest::mouseRelease(two, Qt::LeftButton, {}, QPoint(-30, 5));
  EXPECT_EQ(panel_.calls, QStringList{"pressed BTN_TWO"});

  // Moves: the panel's in its own coordinates with no name, a control's in its own.
  panel_.moves.clear();
  QTest::mouseMove(&panel_, QPoint(195, 105));
  QTest::mouseMove(two, QPoint(5, 6));
  QTest::mouseMove(panel_.childAt(QPoint(100, 70)), QPoint(7, 8));
  using Move = QPair<QString, QPoint>;
  // Looks for each move instead of comparing the whole list, since the window system may add moves
  // of its own.
  EXPECT_TRUE(panel_.moves.contains(Move{QString(), QPoint(195, 105)}));
  EXPECT_TRUE(panel_.moves.contains(Move{"BTN_TWO", QPoint(5, 6)}));
  EXPECT_TRUE(panel_.moves.contains(Move{"STATIC_TITLE", QPoint(7, 8)}));

  // Indexes that no control has are ignored.
  panel_.calls.clear();
  // With three controls the valid indexes are 0 to 2, so 3 and -1 are the nearest ones outside at
  // either end.
  panel_.DispatchButtonClicked(3);
  panel_.DispatchButtonPressed(-1);
  panel_.DispatchLabelClicked(3);
  EXPECT_TRUE(panel_.calls.isEmpty());
}

TEST_F(SkinDialogTest, LookUpsFindTheFirstControlOfAName) {
  open();
  EXPECT_EQ(panel_.GetSkinControl(CSkinDialog::kButtons, "BTN_ONE"), panel_.Buttons()[0]);
  EXPECT_EQ(panel_.GetSkinControl(CSkinDialog::kButtons, "btn_one"), nullptr);
  EXPECT_EQ(panel_.GetSkinControl(2, "BTN_ONE"), nullptr);

  // The third button has the same name and stays unchecked, as only the first match is changed.
  panel_.SetButtonCheck("BTN_ONE", TRUE);
  EXPECT_TRUE(panel_.Buttons()[0]->GetChecked());
  EXPECT_FALSE(panel_.Buttons()[2]->GetChecked());
  EXPECT_FALSE(panel_.GetButtonCheck("NONE"));
  panel_.SetButtonToolTip("BTN_TWO", "Second");
  EXPECT_EQ(panel_.Buttons()[1]->toolTip(), "Second");

  // A label search gives every label it passes a new font, the match included.
  const double before = panel_.Labels()[1]->LabelFont().pointSizeF();
  // The search stops at its match, the first label. That one gets the 1.5 point font, and the
  // second keeps the size noted before.
  EXPECT_EQ(panel_.GetSkinControl(CSkinDialog::kLabels, "STATIC_TITLE"), panel_.Labels()[0]);
  EXPECT_DOUBLE_EQ(panel_.Labels()[0]->LabelFont().pointSizeF(), 1.5);
  EXPECT_DOUBLE_EQ(panel_.Labels()[1]->LabelFont().pointSizeF(), before);
  // No label matches, so the search passes all three and leaves each with the small font.
  EXPECT_EQ(panel_.GetSkinControl(CSkinDialog::kLabels, "NONE"), nullptr);
  for (const CSkinLabel* label : panel_.Labels())
    EXPECT_DOUBLE_EQ(label->LabelFont().pointSizeF(), 1.5);

  panel_.SetLabelText("ChartRec", "New text");
  EXPECT_EQ(panel_.Labels()[1]->GetText(), "New text");
  panel_.grab(); // painting empties the label's window text, not what the panel reports
  EXPECT_EQ(panel_.GetLabelText("ChartRec"), "New text");
  EXPECT_EQ(panel_.GetLabelText("NONE"), "");
}

TEST_F(SkinDialogTest, OnlyMainGivesEveryStateAndTheSizeOfMain) {
  // Without a Mask the size comes from Main, and the missing Over and Down pictures fall back to
  // Main, so blue stays 100 through hover and press. The button's line also ends after its
  // rectangle, without tool tip or style.
  open("[Screen]\r\nMain=main.png\r\n[BUTTONINFO]\r\n1=B,0,10,10,60,40\r\n");
  EXPECT_EQ(panel_.size(), QSize(200, 100));
  QWidget* b = panel_.childAt(QPoint(30, 25));
  QTest::mouseMove(b, QPoint(20, 15));
  EXPECT_EQ(shown(QPoint(30, 25)), QColor(30, 25, kMainBlue));
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 15));
  EXPECT_EQ(shown(QPoint(30, 25)), QColor(30, 25, kMainBlue));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 15));
}

TEST_F(SkinDialogTest, AMissingSkinOrPictureLeavesAnEmptyPanelAndNoFault) {
  panel_.SetSkinFile(mainPath("none.ini"));
  // No picture gives the panel a size here, so it needs one to have a pixel to sample.
  panel_.resize(50, 40);
  panel_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_));
  EXPECT_TRUE(panel_.Buttons().isEmpty());
  EXPECT_EQ(shown(QPoint(10, 10)), QColor(Qt::black));

  // No "Main": the path is the skin's folder, which is no picture.
  RecordingPanel bare;
  writeMain("bare.ini", "[BUTTONINFO]\r\n1=B,0,10,10,60,40,,\r\n");
  bare.SetSkinFile(mainPath("bare.ini"));
  bare.show();
  EXPECT_EQ(bare.size(), QSize(0, 0));
  ASSERT_EQ(bare.Buttons().size(), 1);
  // The button's bitmap takes its size from the rectangle in the INI file, so it exists even
  // though there is no picture to crop.
  EXPECT_TRUE(bare.Buttons()[0]->Bitmap(BitmapBtnImage::Normal).size() == QSize(50, 30));
}

TEST_F(SkinDialogTest, AHookMayReloadTheSkinFromInsideAClick) {
  open();
  // Replaces the controls while the clicked button is still handling its release. The old ones
  // must outlive that call, which is why their deletion has to be deferred.
  panel_.onClick = [this](const QString&) { panel_.LoadSkin(); };
  clickAt(&panel_, QPoint(30, 25));
  ASSERT_EQ(panel_.Buttons().size(), 3);
  // Deferred deletions wait for the event loop, which does not run here, so they are carried out
  // by hand before the children are counted.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(panel_.findChildren<CSkinButton*>().size(), 3) << "the old controls are gone";
  // Cleared so that the second click only shows that the new button is connected, without another
  // reload.
  panel_.onClick = nullptr;
  clickAt(&panel_, QPoint(30, 25));
  EXPECT_EQ(panel_.calls.count("clicked BTN_ONE"), 2);
}

TEST_F(SkinDialogTest, ARightClickShowsTheContextMenuAndSendsItsCommand) {
  open();
  // An entry with id 0 and no text is the separator.
  RegisterMenuResource(7001, {{4001, "Refresh"}, {0, QString()}, {4002, "Close"}});
  panel_.SetContextMenu(7001);
  // Queued before the click, because the open menu keeps clickAt from returning. The timer fires
  // inside the menu's own event loop and picks the entry there.
  QTimer::singleShot(0, [] {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    // The first Down selects Refresh, the second skips the separator and selects Close, and Return
    // sends its id, 4002.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down); // past the separator
    QTest::keyClick(popup, Qt::Key_Return);
  });
  clickAt(&panel_, QPoint(200, 110), Qt::RightButton);
  EXPECT_EQ(panel_.calls, QStringList{"command 4002"});

  // No menu opens, so nothing has to close it, and the single call from before stays the only one.
  panel_.SetContextMenu(7999); // no such menu
  clickAt(&panel_, QPoint(200, 110), Qt::RightButton);
  EXPECT_EQ(panel_.calls.size(), 1);
}

TEST(SkinRegion, TheRegionHoldsEveryPixelThatIsNotPureWhite) {
  // A null image gives no region at all, which a caller can tell from an empty one.
  EXPECT_FALSE(BitmapToRegion(QImage()).has_value());
  QImage shape(20, 10, QImage::Format_ARGB32);
  shape.fill(Qt::white);
  // One step short of white in a single channel is enough for a pixel to count, so these ten form
  // the run (5, 3, 10, 1).
  for (int x = 5; x < 15; ++x)
    shape.setPixelColor(x, 3, QColor(254, 255, 255));
  shape.setPixelColor(0, 9, QColor(0, 0, 0, 0));        // transparent black is not white
  shape.setPixelColor(19, 9, QColor(255, 255, 255, 0)); // transparent white is white
  const QRegion region = *BitmapToRegion(shape);
  EXPECT_EQ(region, QRegion(5, 3, 10, 1) + QRegion(0, 9, 1, 1));

  QRegion keyed;
  // The key colour is that of pixel (0, 0), and the region is whatever differs from it. As that
  // pixel is white here, the result is the same as above.
  EXPECT_TRUE(RegionFromKeyColour(shape, shape.rect(), &keyed));
  EXPECT_EQ(keyed, region) << "pixel (0, 0) is white here";
  QImage plain(4, 4, QImage::Format_RGB32);
  plain.fill(Qt::red);
  EXPECT_FALSE(RegionFromKeyColour(QImage(), QRect(0, 0, 4, 4), &keyed));
  // With red at (0, 0) as the key, only this blue pixel differs, and the region is that one pixel.
  plain.setPixelColor(3, 3, Qt::blue);
  EXPECT_TRUE(RegionFromKeyColour(plain, QRect(0, 0, 4, 4), &keyed));
  EXPECT_EQ(keyed, QRegion(3, 3, 1, 1));
}

TEST_F(SkinDialogTest, TheWindowTakesTheShapeOfTheBitmap) {
  open();
  QImage shape(210, 120, QImage::Format_RGB32);
  shape.fill(Qt::white);
  for (int y = 20; y < 60; ++y)
    for (int x = 40; x < 100; ++x)
      shape.setPixelColor(x, y, Qt::black);
  panel_.SetRegionFromBitmap(shape);
  // The black block from (40, 20) up to, but not including, (100, 60) is all that is not white, so
  // it becomes the window's mask.
  EXPECT_TRUE(sameArea(panel_.mask(), QRegion(40, 20, 60, 40)));

  // The failure below is reported in a modal box that blocks the call. The timer, queued
  // beforehand, closes it from inside the box's event loop.
  QTimer::singleShot(0, [] {
    if (QWidget* box = QApplication::activeModalWidget())
      box->close();
  });
  panel_.SetRegionFromBitmap(QImage()); // reports that no region could be made
  // The failed call leaves the earlier shape in place.
  EXPECT_TRUE(sameArea(panel_.mask(), QRegion(40, 20, 60, 40)));
}

// The panels of the generated skin, as the tool menu and the management menu show them.
class GeneratedSkinPanel : public GeneratedSkin {};

TEST_F(GeneratedSkinPanel, TheToolMenuPanelShowsItsButtonsWhereItsFilePutsThem) {
  RecordingPanel panel;
  panel.SetSkinFile(Skin::MainPath("menutool_config.ini"));
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  EXPECT_EQ(panel.size(), QSize(180, 198));
  ASSERT_EQ(panel.Buttons().size(), 6);
  ASSERT_EQ(panel.Labels().size(), 1);
  EXPECT_EQ(panel.Buttons()[0]->geometry(), QRect(8, 34, 164, 28));
  panel.SetLabelText("STATIC_TITELINFO", "Tools");
  // Hovers the second button, which lies under the point named lock below; the first one, under
  // search, stays in its normal state.
  QTest::mouseMove(panel.Buttons()[1], QPoint(60, 14));
  const QImage picture = panel.grab().toImage();
  ASSERT_TRUE(picture.save(QDir::current().filePath("skin_dialog_menutool.png")));
  // The hovered button shows the Over picture, the others the main one.
  const QPoint lock(20, 80), search(20, 48);
  EXPECT_EQ(picture.pixelColor(lock), panel.Images().over.pixelColor(lock));
  EXPECT_EQ(picture.pixelColor(search), panel.Images().main.pixelColor(search));
  // The two pictures have to differ at this point, or the check for the Over picture would prove
  // nothing.
  EXPECT_NE(panel.Images().over.pixelColor(lock), panel.Images().main.pixelColor(lock));

  // Clicks one button and then the label, so the expected list holds a press, a click and a label
  // call.
  clickAt(&panel, QPoint(90, 176));
  clickAt(&panel, QPoint(60, 16));
  EXPECT_EQ(panel.calls, (QStringList{"pressed BTN_TASK_EXEC", "clicked BTN_TASK_EXEC",
                                      "label STATIC_TITELINFO"}));
}

TEST_F(GeneratedSkinPanel, EverySkinnedPanelLoadsWithItsNamedControls) {
  for (const char* file : {"menutool_config.ini", "menumanagecfg_config.ini", "PTZ_config.ini",
                           "shortcuts.ini", "leftbottom_config.ini"}) {
    CSkinDialog panel;
    panel.SetSkinFile(Skin::MainPath(file));
    // Builds the panel without showing it, which is enough to load the pictures and place the
    // controls.
    panel.Create(nullptr, 0);
    EXPECT_FALSE(panel.Images().main.isNull()) << file;
    EXPECT_FALSE(panel.size().isEmpty()) << file;
    // A button that reached past the panel's edge would be cut off there.
    for (const CSkinButton* b : panel.Buttons())
      EXPECT_TRUE(QRect(QPoint(0, 0), panel.size()).contains(b->geometry()))
          << file << " " << qPrintable(b->Name());
  }
}
