// An alarm raised by a simulated device frames its channel's pin on the shown map of the running
// frame: only the channel whose plan marks the map, only the pin of that channel, and only a pin
// of the map shown. The frame lasts 10 to 11 s of the process clock after the last accepted alarm.
// Picture: map_alarm.png in the working folder.
#include "DevsimFrameFixture.h"

#include "emap/DlgMapMng.h"
#include "emap/MapPin.h"
#include "emap/MapView.h"
#include "events/AlarmRecordDlg.h"
#include "shell/ChildView.h"
#include "support/TestPaths.h"
#include "widgets/SkinLayout.h"

#include <QDir>
#include <QPainter>
#include <QTest>

namespace {

// A point of the icon strip where the normal and the alarm frame differ, both opaque.
QPoint TellingPoint(const QImage& strip) {
  const int w = strip.width() / 3;
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < w; ++x) {
      const QColor normal = strip.pixelColor(x, y), alarm = strip.pixelColor(w + x, y);
      if (normal.alpha() == 255 && alarm.alpha() == 255 && normal.rgb() != alarm.rgb())
        return {x, y};
    }
  return {-1, -1};
}

} // namespace

class MapAlarmTest : public ShippedSkinFrameTest {
protected:
  MapAlarmTest() {
    // Channels 1, 2 and 4 mark the map (plans 1, 2 and 4); channel 3's plan does not. Channels 2
    // and 3 have pins on the default map, channel 4 only on another map, channel 1 none yet.
    beforeDevices = [this](qint64 dev) {
      ExecuteSql("update DevMng set IsDefence=1 where DevID=?", {dev});
      ExecuteSql("update [Trigger] set AlarmMap=1 where ID in (1,2,4)");
      const QString picture = WritePicture();
      const qint64 shown = ExecuteInsert(
          "insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) values(?,?,?,?)",
          {QString("Gate"), -1, picture, QString("TRUE")});
      const qint64 other = ExecuteInsert(
          "insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) values(?,?,?,?)",
          {QString("Roof"), -1, picture, QString("FALSE")});
      AddPin(shown, dev, 2, {60, 60});
      AddPin(shown, dev, 3, {320, 200});
      AddPin(other, dev, 4, {60, 60});
    };
  }
  DevsimOptions Timings() const override { return DevsimOptions{}; }
  QString WritePicture() {
    QImage plan(640, 420, QImage::Format_RGB32);
    plan.fill(QColor(222, 228, 234));
    QPainter p(&plan);
    p.setPen(QPen(QColor(60, 60, 80), 3));
    p.drawRect(20, 20, 600, 380);
    p.end();
    QDir().mkpath(home.path("MAP"));
    const QString path = home.path("MAP/gate.png");
    EXPECT_TRUE(plan.save(path));
    return path;
  }
  static void AddPin(qint64 mapId, qint64 dev, int chNo, QPoint at) {
    const int channelId = VariantToInt(
        OpenRecordset("SELECT ChannelID FROM [ChannelMng] where DevID=? and ChNo=?", {dev, chNo})
            .Field("ChannelID"));
    ExecuteInsert("insert into MapPinMng(MapID,PinX,PinY,ChannelID,DevID,PinName,IcoIndex,TextRgb) "
                  "values(?,?,?,?,?,?,?,?)",
                  {QString::number(mapId), at.x(), at.y(), QString::number(channelId),
                   QString::number(dev), QString("Cam %1").arg(chNo), QString("0"),
                   QString("#303040")});
  }

  CMapView* Map() const { return app.frame->MapDlg()->MapView(); }
  CMapPin* PinOf(int chNo) const {
    return Map()->FindPinByDevice(device_->GetSubChannel(chNo - 1));
  }
  TAlarmRecordDlg& List() const { return app.frame->ChildView()->AlarmList(); }
  void Alarm(int channel) {
    const QString answer = sim->Execute(
        QString("alarm %1 %2 motion").arg(sim->Device(0)->Config().address).arg(channel));
    ASSERT_FALSE(answer.startsWith("error")) << answer.toStdString();
  }
  // The alarm list has the rows: every alarm before them has run its linkage.
  void AlarmsHandled(int rows) {
    ASSERT_TRUE(WaitUntil([&] { return List().RowCount() == rows; }, kWaitMs)) << List().RowCount();
  }
  // What the map shows of the pin's icon: its alarm frame (true) or its normal one.
  bool PaintedFramed(CMapPin* pin) const {
    const QImage strip(pin->GetIconPath());
    const QPoint at = TellingPoint(strip);
    EXPECT_GE(at.x(), 0) << "the strip's frames differ";
    const QColor shown = Map()->viewport()->grab().toImage().pixelColor(pin->pos() + at);
    const QColor alarm = strip.pixelColor(strip.width() / 3 + at.x(), at.y());
    const QColor normal = strip.pixelColor(at);
    EXPECT_TRUE(shown.rgb() == alarm.rgb() || shown.rgb() == normal.rgb())
        << shown.name().toStdString() << " is neither frame";
    return shown.rgb() == alarm.rgb();
  }
};

TEST_F(MapAlarmTest, AnAlarmFramesThePinOfItsChannelOnTheShownMapForTenToElevenSeconds) {
  // The default map and its pins stand ready from the start, before the page is opened.
  ASSERT_TRUE(
      WaitUntil([&] { return Map()->IsMapLoaded() && Map()->Pins().size() == 2; }, kWaitMs));
  ASSERT_FALSE(app.frame->MapDlg()->isVisible());
  QTest::mouseClick(&app.frame->ChildView()->BottomTool().Button(TDlgBottomTool::IDC_EMAP),
                    Qt::LeftButton);
  ASSERT_TRUE(app.frame->MapDlg()->isVisible());
  CMapPin* pin2 = PinOf(2);
  CMapPin* pin3 = PinOf(3);
  ASSERT_TRUE(pin2 && pin3);
  EXPECT_EQ(PinOf(4), nullptr) << "channel 4's pin lies on the map not shown";
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));

  // Channel 3's plan leaves the map alone; channel 4's pin is not on the shown map.
  Alarm(3);
  AlarmsHandled(1);
  Alarm(4);
  AlarmsHandled(2);
  EXPECT_EQ(pin2->GetFrame(), 0);
  EXPECT_EQ(pin3->GetFrame(), 0);
  EXPECT_FALSE(PaintedFramed(pin2));

  Alarm(2);
  AlarmsHandled(3);
  EXPECT_EQ(pin2->GetFrame(), 1);
  EXPECT_EQ(pin2->AlarmCountdown(), CMapPin::kAlarmTicks);
  EXPECT_EQ(pin3->GetFrame(), 0) << "another channel's pin stays as it was";
  EXPECT_TRUE(PaintedFramed(pin2));
  EXPECT_FALSE(PaintedFramed(pin3));
  EXPECT_TRUE(app.frame->MapDlg()->grab().save(QDir::current().absoluteFilePath("map_alarm.png")));

  // 10 s later the next alarm of the channel passes the action server and restarts the
  // countdown; the frame ends between 10 and 11 s after it.
  clock->Advance(10000);
  ASSERT_EQ(pin2->GetFrame(), 1);
  Alarm(2);
  AlarmsHandled(4);
  clock->Advance(10000);
  EXPECT_EQ(pin2->GetFrame(), 1);
  EXPECT_TRUE(PaintedFramed(pin2));
  clock->Advance(1000);
  EXPECT_EQ(pin2->GetFrame(), 0);
  EXPECT_FALSE(PaintedFramed(pin2));

  // A channel dropped on the map now answers the alarm road as the pins loaded with it do.
  Map()->InsertPin({400, 300}, device_->GetSubChannel(0));
  CMapPin* pin1 = PinOf(1);
  ASSERT_TRUE(pin1);
  Alarm(1);
  AlarmsHandled(5);
  EXPECT_EQ(pin1->GetFrame(), 1);
  EXPECT_TRUE(PaintedFramed(pin1));
  EXPECT_EQ(pin2->GetFrame(), 0);
}
