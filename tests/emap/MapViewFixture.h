#pragma once
// The map view over the seeded encrypted database of the device-tree tests: a device "Gate" with
// the channels "Door" and "Yard" in the cache and the main tree, a map picture of 1600 x 1200 with
// its MapMng row, a pin folder of three icons (frames green, red, blue) and its catalogue, and a
// view of 800 x 600 showing the map.

#include "device/tree/BoxAnswers.h"
#include "device/tree/TreeFixture.h"
#include "emap/MapPin.h"
#include "emap/MapView.h"

#include <QDir>
#include <QPainter>

class MapViewFixture : public TreeFixture {
protected:
  static constexpr QSize kPicture{1600, 1200};

  void SetUp() override {
    TreeFixture::SetUp();
    skinDir = home.dir() + "/SkinVorn/";
    Skin::SetFolder(skinDir);
    WritePinFolder();
    const int area = AddArea("Site");
    const int dev = AddDevice(area, "Gate", DEVTYPE_VORN, "127.0.0.9", 8200, 2);
    doorId = AddChannel(dev, 1, "Door");
    yardId = AddChannel(dev, 2, "Yard");
    MakeTree();
    door = cache->FindChannelByID(UINT(doorId));
    yard = cache->FindChannelByID(UINT(yardId));
    ASSERT_TRUE(door && yard);
    picture = WritePicture("floor.jpg");
    mapId = int(ExecuteInsert("insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) "
                              "values(?,?,?,?)",
                              {"Floor", -1, picture, "TRUE"}));
    NewView();
  }
  void TearDown() override {
    view.reset();
    TreeFixture::TearDown();
  }

  void NewView() {
    view.reset();
    view = std::make_unique<CMapView>();
    const int border = 2 * view->frameWidth();
    view->resize(800 + border, 600 + border);
    view->SetEditModeQuery([this] { return editMode; });
    view->LoadPinCatalogue();
    view->OnInitialUpdate();
    view->show();
    view->SetMapID(QString::number(mapId));
    ASSERT_TRUE(view->LoadMap(picture));
  }

  // A strip of three frames 32 x 32: green, red, blue.
  void WritePinFolder() {
    ASSERT_TRUE(QDir().mkpath(skinDir + "MapPin"));
    QStringList pins;
    for (int i = 0; i < 3; ++i) {
      QImage strip(96, 32, QImage::Format_ARGB32);
      strip.fill(Qt::transparent);
      QPainter p(&strip);
      const QColor colours[] = {Qt::green, Qt::red, Qt::blue};
      for (int f = 0; f < 3; ++f)
        p.fillRect(QRect(f * 32 + 4, 4, 24, 24), colours[f]);
      p.end();
      const QString name = QString("pin%1.png").arg(i);
      ASSERT_TRUE(strip.save(skinDir + "MapPin/" + name));
      pins << QString("<Pin name=\"%1\"/>").arg(name);
    }
    QFile cfg(skinDir + "MapPin/MapPinCfg.xml");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write(QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MapPinCfg><MapPin count=\"3\" "
                      "defaultSel=\"2\" defaultColor=\"#ffff00\">%1</MapPin></MapPinCfg>\n")
                  .arg(pins.join(""))
                  .toUtf8());
  }

  // A floor plan: light grey with a dark grid every 100 pixels.
  QString WritePicture(const QString& name, QSize size = kPicture) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(220, 220, 210));
    QPainter p(&image);
    p.setPen(QPen(QColor(60, 60, 80), 3));
    for (int x = 0; x < size.width(); x += 100)
      p.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 100)
      p.drawLine(0, y, size.width(), y);
    p.end();
    QDir().mkpath(home.dir() + "/MAP");
    const QString path = home.dir() + "/MAP/" + name;
    EXPECT_TRUE(image.save(path));
    return path;
  }

  struct PinRow {
    int x = -1, y = -1;
    QString mapId, channelId, devId, name, icon, colour;
  };
  static PinRow Row(int pinId) {
    PinRow row;
    db::Recordset rs = OpenRecordset("SELECT * FROM [MapPinMng] where PinID = ?", {pinId});
    if (!rs.IsOpen() || rs.IsEOF())
      return row;
    row = {VariantToInt(rs.Field("PinX")),        VariantToInt(rs.Field("PinY")),
           VariantToString(rs.Field("MapID")),    VariantToString(rs.Field("ChannelID")),
           VariantToString(rs.Field("DevID")),    VariantToString(rs.Field("PinName")),
           VariantToString(rs.Field("IcoIndex")), VariantToString(rs.Field("TextRgb"))};
    return row;
  }
  static int PinCount() { return GetRecordCount("SELECT * FROM [MapPinMng]"); }

  CMapPin* Drop(CDeviceBase* channel, QPoint at) {
    view->InsertPin(at, channel);
    return view->FindPinByDevice(channel);
  }
  // A click of the mouse at a point of the picture area, delivered as the window system does: to
  // the widget Qt finds there, a pin's transparent part letting it through to what lies below.
  void ClickAt(QPoint at, Qt::MouseButton button, bool twice = false) {
    QWidget* target = view->viewport()->childAt(at);
    if (!target)
      target = view->viewport();
    const QPoint local = target->mapFrom(view->viewport(), at);
    if (twice)
      QTest::mouseDClick(target, button, {}, local);
    else
      QTest::mouseClick(target, button, {}, local);
  }

  QString skinDir;
  QString picture;
  int mapId = 0;
  int doorId = 0;
  int yardId = 0;
  CDeviceBase* door = nullptr;
  CDeviceBase* yard = nullptr;
  BOOL editMode = TRUE;
  std::unique_ptr<CMapView> view;
};
