#pragma once
// The fixture of the map tests: the device-tree fixture's seeded encrypted database, cache and
// language tables, with maps, pins and picture files added by helpers. The program folder is the
// fixture's temporary one, so map pictures land in its "MAP/" folder.

#include "device/tree/TreeFixture.h"
#include "emap/MapTreeRules.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

class MapFixture : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    previousSink = SetDbErrorSink([this](const QString& m) { dbErrors << m; });
  }
  void TearDown() override {
    SetDbErrorSink(previousSink);
    TreeFixture::TearDown();
  }

  // A picture file of the size with a few shapes on it, so that pictures of it show something.
  static QString MakePicture(const QString& path, QSize size = {320, 200}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(214, 222, 230));
    QPainter p(&image);
    p.setPen(QPen(QColor(60, 70, 90), 3));
    p.drawRect(image.rect().adjusted(10, 10, -10, -10));
    p.drawLine(size.width() / 2, 10, size.width() / 2, size.height() - 10);
    p.end();
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
  }
  QString MapFolder() const { return MapPictureFolder(home.dir()); }
  int AddMap(const QString& name, int parent, const QString& path, bool isDefault = false) {
    return int(
        ExecuteInsert("insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) values(?,?,?,?)",
                      {name, parent, path, isDefault ? "TRUE" : "FALSE"}));
  }
  int AddPin(int map, int channel, int dev, const QString& name = "pin") {
    return int(ExecuteInsert("insert into MapPinMng(MapID,PinX,PinY,ChannelID,DevID,PinName,"
                             "IcoIndex,TextRgb) values(?,?,?,?,?,?,?,?)",
                             {QString::number(map), 10, 10, QString::number(channel),
                              QString::number(dev), name, "0", "#ff0000"}));
  }
  static int Count(const QString& sql, const QVariantList& params = {}) {
    return GetRecordCount(sql, params);
  }

  DbErrorSink previousSink;
  QStringList dbErrors;
};
