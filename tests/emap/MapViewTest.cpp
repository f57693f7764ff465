// The map view on the seeded encrypted database: a dropped channel becomes a MapPinMng row, a drag
// updates it, the pin dialog's values and a delete reach it; pins load where they were, rows of
// gone channels stay; zoom by wheel moves the pins; closing the view keeps the shown map as the
// default; an alarm frames a pin on the process clock. Picture: map_view.png in the working folder.
#include "MapViewFixture.h"

#include "emap/MapGeometry.h"
#include "emap/MapMessages.h"
#include "foundation/ColorText.h"
#include "support/FakeClock.h"
#include "support/WaitUntil.h"

#include <QWheelEvent>

namespace {

QRgb Pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixel(at); }

} // namespace

class MapViewTest : public MapViewFixture {};

TEST_F(MapViewTest, ADroppedChannelBecomesARowThatDragsEditsAndDeleteFollow) {
  CMapPin* pin = Drop(door, {100, 100});
  ASSERT_TRUE(pin);
  const int pinId = pin->GetPinID().toInt();
  PinRow row = Row(pinId);
  EXPECT_EQ(QPoint(row.x, row.y), QPoint(88, 88));
  EXPECT_EQ(row.mapId, QString::number(mapId));
  EXPECT_EQ(row.channelId, QString::number(doorId));
  EXPECT_EQ(row.devId, QString::number(door->GetParentDevID()));
  const QString name = "Gate " + door->GetDeviceName();
  EXPECT_EQ(row.name, name);
  EXPECT_EQ(row.icon, "1");
  EXPECT_EQ(row.colour, "#ffff00");
  EXPECT_EQ(door->GetMapPinID(), pinId);
  EXPECT_EQ(pin->pos(), QPoint(88, 88));
  EXPECT_EQ(pin->size(), QSize(192, 44));

  // The same channel again, on this map or another: a notice and no row.
  {
    BoxAnswers boxes;
    view->InsertPin({300, 300}, door);
    EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10122) + ": " + GetLanText(10217)});
  }
  EXPECT_EQ(PinCount(), 1);

  // A drag writes each step; a step off the visible picture is ignored.
  QTest::mousePress(pin, Qt::LeftButton, {}, {10, 10});
  QTest::mouseMove(pin, {60, 40});
  QTest::mouseMove(pin, {-200, 40}); // would leave the picture on the left
  QTest::mouseRelease(pin, Qt::LeftButton, {}, pin->mapFromParent(QPoint(148, 128)));
  EXPECT_TRUE(WaitUntil([&] { return Row(pinId).x == 138; }));
  EXPECT_EQ(Row(pinId).y, 118);
  EXPECT_EQ(pin->GetPinPos(), QPoint(138, 118));

  // The pin dialog's values, a quote in the name included, reach the row and the pin.
  view->SetPinEditor([name](MapPinEdit& values) {
    EXPECT_EQ(values.binding, name);
    values.name = "Door's pin";
    values.colour = RGB(0, 128, 255);
    values.iconIndex = 2;
    values.iconPath = MapPinFolder() + "pin2.png";
    return true;
  });
  view->EditPin(pin);
  row = Row(pinId);
  EXPECT_EQ(row.name, "Door's pin");
  EXPECT_EQ(row.icon, "2");
  EXPECT_EQ(row.colour, ColorToText(RGB(0, 128, 255)));
  EXPECT_EQ(pin->GetName(), "Door's pin");

  // Reloaded, the pin stands where it was dragged to.
  NewView();
  pin = view->FindPinByDevice(door);
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->pos(), QPoint(138, 118));
  EXPECT_EQ(pin->GetIconPath(), MapPinFolder() + "pin2.png");

  // Outside edit mode the pin menu offers only the properties; in edit mode also the delete.
  editMode = FALSE;
  OnNextMenu(0);
  QTest::mouseClick(pin, Qt::RightButton, {}, {20, 20});
  EXPECT_TRUE(WaitUntil([&] { return menuItems.size() == 1; }));
  EXPECT_EQ(menuItems, QStringList{GetLanText(10216)});
  editMode = TRUE;
  OnNextMenu(ID_PIN_DELETE);
  QTest::mouseClick(pin, Qt::RightButton, {}, {20, 20});
  EXPECT_TRUE(WaitUntil([&] { return PinCount() == 0; }));
  EXPECT_EQ(menuItems, (QStringList{GetLanText(10216), GetLanText(10215)}));
  EXPECT_EQ(view->FindPinByDevice(door), nullptr);
  EXPECT_EQ(door->GetMapPinID(), 0);
}

TEST_F(MapViewTest, ThePinMenuActsOnThePinDrawnOnTopWherePinsOverlap) {
  // Pins are 192 pixels wide: Yard's, dropped 100 pixels right of Door's, lies over Door's label.
  CMapPin* doorPin = Drop(door, {100, 100});
  CMapPin* yardPin = Drop(yard, {200, 100});
  ASSERT_TRUE(doorPin && yardPin);
  ASSERT_TRUE(doorPin->geometry().intersects(yardPin->geometry()));
  editMode = TRUE;
  OnNextMenu(ID_PIN_DELETE);
  QTest::mouseClick(yardPin, Qt::RightButton, {}, {16, 16});
  ASSERT_TRUE(WaitUntil([&] { return PinCount() == 1; }));
  EXPECT_EQ(view->FindPinByDevice(yard), nullptr);
  EXPECT_EQ(view->FindPinByDevice(door), doorPin);
  EXPECT_EQ(yard->GetMapPinID(), 0);
  EXPECT_NE(door->GetMapPinID(), 0);
}

TEST_F(MapViewTest, PinsLoadOnTheirMapOnlyAndFollowTheZoom) {
  const auto addRow = [](const QString& map, int channel, QPoint at) {
    return int(
        ExecuteInsert("insert into MapPinMng(MapID,PinX,PinY,ChannelID,DevID,PinName,"
                      "IcoIndex,TextRgb) values(?,?,?,?,?,?,?,?)",
                      {map, at.x(), at.y(), QString::number(channel), "1", "pin", "7", "#00ff00"}));
  };
  addRow(QString::number(mapId), doorId, {300, 200});
  const int gone = addRow(QString::number(mapId), 999, {50, 50}); // a deleted channel
  addRow("77", yardId, {10, 10});                                 // another map
  NewView();
  ASSERT_EQ(view->Pins().size(), 1);
  CMapPin* pin = view->FindPinByDevice(door);
  ASSERT_TRUE(pin);
  EXPECT_EQ(view->FindPinByDevice(yard), nullptr);
  EXPECT_EQ(Row(gone).channelId, "999") << "the row of a gone channel stays";
  EXPECT_EQ(pin->pos(), QPoint(300, 200));
  // An icon index outside the catalogue shows the default icon.
  EXPECT_EQ(pin->GetIconPath(), MapPinFolder() + "pin1.png");

  // Wheel steps: 100 % -> 120 %, then down to 60 % (the picture 960 x 720 still starts at 0,0).
  const auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(400, 300), view->viewport()->mapToGlobal(QPointF(400, 300)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
  };
  wheel(120);
  EXPECT_EQ(view->GetZoom(), 6);
  EXPECT_EQ(pin->pos() + view->ScrollPosition(), QPoint(360, 240));
  view->SetZoom(3);
  wheel(60); // not a whole step
  EXPECT_EQ(view->GetZoom(), 3);
  EXPECT_EQ(pin->pos() + view->ScrollPosition(), QPoint(180, 120));
  for (int i = 0; i < 5; ++i)
    wheel(-120);
  EXPECT_EQ(view->GetZoom(), 1);

  // A small picture is centred, and a drop is stored relative to its corner.
  const QString small = WritePicture("small.png", {400, 300});
  ASSERT_TRUE(view->LoadMap(small));
  EXPECT_EQ(view->GetImageRect(), QRect(200, 150, 400, 300));
  CMapPin* dropped = Drop(yard, {300, 250});
  ASSERT_TRUE(dropped);
  EXPECT_EQ(Row(dropped->GetPinID().toInt()).x, 88);
  EXPECT_EQ(Row(dropped->GetPinID().toInt()).y, 88);
  // A file that is no picture leaves the map as it was.
  QFile bad(home.dir() + "/MAP/bad.jpg");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();
  EXPECT_FALSE(view->LoadMap(bad.fileName()));
  EXPECT_EQ(view->GetMapPath(), small);
}

TEST_F(MapViewTest, APanDragScrollsAndClosingKeepsTheShownMapAsTheOnlyDefault) {
  QWidget* area = view->viewport();
  QTest::mousePress(area, Qt::LeftButton, {}, {400, 400});
  QTest::qWait(20);
  QTest::mouseMove(area, {400, 300}); // purely vertical
  QTest::mouseRelease(area, Qt::LeftButton, {}, {400, 300});
  EXPECT_EQ(view->ScrollPosition(), QPoint(0, 100));

  for (const char* name : {"Hall", "Roof"})
    ExecuteInsert("insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) values(?,?,?,?)",
                  {name, -1, picture, "TRUE"});
  view.reset();
  EXPECT_EQ(GetRecordCount("SELECT * FROM [MapMng] where DefaultMap = 'TRUE'"), 1);
  EXPECT_EQ(GetFieldTextByKey("MapMng", "DefaultMap", "MapID", mapId), "TRUE");
}

TEST_F(MapViewTest, AnAlarmFramesThePinUntilTenToElevenSecondsAfterTheLastOne) {
  FakeClock clock;
  NewView(); // the view's second timer runs on this clock
  CMapPin* pin = Drop(door, {200, 200});
  ASSERT_TRUE(pin);
  const QPoint icon(16, 16);
  EXPECT_EQ(QColor(Pixel(pin, icon)), QColor(Qt::green));

  // The alarm road: the pin of the channel on the shown map.
  ASSERT_EQ(view->FindPinByDevice(door), pin);
  pin->StartAlarmFlash();
  EXPECT_EQ(QColor(Pixel(pin, icon)), QColor(Qt::red));
  clock.Advance(5000);
  pin->StartAlarmFlash(); // a second alarm restarts the countdown
  clock.Advance(10000);   // 10 s after the last alarm: still framed
  EXPECT_EQ(pin->GetFrame(), 1);
  clock.Advance(1000); // 11 s
  EXPECT_EQ(pin->GetFrame(), 0);
  EXPECT_EQ(QColor(Pixel(pin, icon)), QColor(Qt::green));

  // A pin without a channel keeps whatever look it has.
  CMapPin loose;
  loose.StartAlarmFlash();
  for (int i = 0; i < 20; ++i)
    loose.TickAlarm();
  EXPECT_EQ(loose.GetFrame(), 1);
  view.reset(); // its timer runs on this clock
}

TEST_F(MapViewTest, TheMapWithPinsLooksFinished) {
  view->resize(640 + 2 * view->frameWidth(), 480 + 2 * view->frameWidth());
  view->SetZoom(kMapZoomReal);
  CMapPin* doorPin = Drop(door, {120, 140});
  CMapPin* yardPin = Drop(yard, {420, 300});
  ASSERT_TRUE(doorPin && yardPin);
  doorPin->StartAlarmFlash();
  QTest::qWait(50);
  const QImage shot = view->grab().toImage();
  EXPECT_TRUE(shot.save(QDir::current().absoluteFilePath("map_view.png")));
  const QPoint origin = view->viewport()->mapTo(view.get(), QPoint(0, 0));
  EXPECT_EQ(QColor(shot.pixel(origin + doorPin->pos() + QPoint(16, 16))), QColor(Qt::red));
  EXPECT_EQ(QColor(shot.pixel(origin + yardPin->pos() + QPoint(16, 16))), QColor(Qt::green));
  // The floor plan shows around the pins, and each label is drawn in the catalogue's yellow.
  const QColor floor = shot.pixel(origin + QPoint(50, 50));
  EXPECT_NEAR(floor.red(), 220, 6);
  EXPECT_NEAR(floor.blue(), 210, 6);
  const auto yellowIn = [&](QRect band) {
    for (int y = band.top(); y <= band.bottom(); ++y)
      for (int x = band.left(); x <= band.right(); ++x) {
        const QColor c = shot.pixel(x, y);
        if (c.red() > 200 && c.green() > 200 && c.blue() < 80)
          return true;
      }
    return false;
  };
  EXPECT_TRUE(yellowIn(QRect(origin + yardPin->pos() + QPoint(0, 32), QSize(120, 12))));
}

TEST_F(MapViewTest, ADropFromTheMainTreeNamesItsNodeAndAStaleHandleDropsNothing) {
  QTreeWidgetItem* node = yard->GetTreeItem();
  ASSERT_TRUE(node);
  ASSERT_EQ(node->treeWidget(), tree.get());
  SendMessage(view->GetSafeHwnd(), WM_TREE_ITEM_DROP, WPARAM(node), MakePointParam({250, 180}));
  CMapPin* pin = view->FindPinByDevice(yard);
  ASSERT_TRUE(pin);
  EXPECT_EQ(Row(pin->GetPinID().toInt()).x, 238);
  EXPECT_EQ(Row(pin->GetPinID().toInt()).y, 168);

  // A handle that names no node of the main tree (a node since deleted) is never followed.
  QTreeWidgetItem elsewhere;
  SendMessage(view->GetSafeHwnd(), WM_TREE_ITEM_DROP, WPARAM(&elsewhere), MakePointParam({5, 5}));
  EXPECT_EQ(PinCount(), 1);
}

// A pin is hit where it is drawn: where another pin's transparent rectangle, dropped later and so
// on top, covers the icon of the pin below (its blank right of the icon from the left, the blank
// end of its label's line from above), the menu, its edit and its delete act on the pin whose icon
// is there.
TEST_F(MapViewTest, ThePinUnderThePointerIsTheOneDrawnThere) {
  const struct {
    const char* what;
    QPoint below, above; // where Door's pin, then Yard's on top of it, are dropped
    QPoint hit;          // in Door's pin, on its icon
  } cases[] = {{"covered from the left", {250, 150}, {150, 150}, {16, 16}},
               {"covered from above", {250, 150}, {130, 114}, {16, 4}}};
  editMode = TRUE;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CMapPin* doorPin = Drop(door, c.below);
    CMapPin* yardPin = Drop(yard, c.above);
    ASSERT_TRUE(doorPin && yardPin);
    const QPoint doorIcon = doorPin->pos() + c.hit;
    ASSERT_TRUE(yardPin->geometry().contains(doorIcon)) << "under Yard's rectangle";
    ASSERT_FALSE(yardPin->DrawnRegion().contains(doorIcon - yardPin->pos())) << "where it is blank";
    EXPECT_EQ(view->PinUnderCursor(doorIcon), doorPin);
    EXPECT_EQ(view->PinUnderCursor(yardPin->pos() + QPoint(16, 16)), yardPin);
    EXPECT_EQ(view->PinUnderCursor(yardPin->pos() + QPoint(150, 16)), nullptr)
        << "beside the icon and above the label nothing is drawn";

    QString edited;
    view->SetPinEditor([&edited](MapPinEdit& values) {
      edited = values.binding;
      return false;
    });
    OnNextMenu(ID_PIN_EDIT);
    ClickAt(doorIcon, Qt::RightButton);
    EXPECT_TRUE(WaitUntil([&] { return !edited.isEmpty(); }));
    EXPECT_EQ(edited, "Gate " + door->GetDeviceName());

    OnNextMenu(ID_PIN_DELETE);
    ClickAt(doorIcon, Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return PinCount() == 1; }));
    EXPECT_EQ(view->FindPinByDevice(door), nullptr);
    EXPECT_EQ(view->FindPinByDevice(yard), yardPin);
    view->SetPinEditor(nullptr);
    OnNextMenu(ID_PIN_DELETE);
    ClickAt(yardPin->pos() + QPoint(16, 16), Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return PinCount() == 0; }));
  }
}
