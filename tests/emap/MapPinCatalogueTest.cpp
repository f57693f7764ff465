// The pin icon catalogue: what is read from well-formed and broken files, and which icon an index
// outside the catalogue gets.
#include "emap/MapPinCatalogue.h"
#include "support/TempHome.h"
#include "widgets/SkinLayout.h"

#include <QFile>
#include <gtest/gtest.h>

class MapPinCatalogueTest : public testing::Test {
protected:
  void SetUp() override { Skin::SetFolder(home.dir() + "/skin"); }
  void TearDown() override { Skin::SetFolder(QString()); }
  MapPinCatalogue Read(const QByteArray& text) {
    const QString path = home.dir() + "/MapPinCfg.xml";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    MapPinCatalogue catalogue;
    catalogue.Load(path);
    return catalogue;
  }
  TempHome home;
};

TEST_F(MapPinCatalogueTest, WhatIsReadStaysAndAFailureEndsTheReading) {
  struct Case {
    const char* xml;
    int count, defaultIndex;
    const char* colour;
    QStringList names;
  } cases[] = {
      {R"(<Cfg><MapPin count="2" defaultSel="2" defaultColor="#ff0000"><Pin name="a.png"/>)"
       R"(<Pin name="b.png"/></MapPin></Cfg>)",
       2,
       1,
       "#ff0000",
       {"a.png", "b.png"}},
      // Fewer pins than the count: the count as read, the pins that are there.
      {R"(<Cfg><MapPin count="3" defaultSel="1" defaultColor="#00ff00"><Pin name="a.png"/>)"
       R"(</MapPin></Cfg>)",
       3,
       0,
       "#00ff00",
       {"a.png"}},
      // A pin without a name ends the reading there.
      {R"(<Cfg><MapPin count="3" defaultSel="1" defaultColor="x"><Pin name="a.png"/><Pin/>)"
       R"(<Pin name="c.png"/></MapPin></Cfg>)",
       3,
       0,
       "x",
       {"a.png"}},
      // A name is a file of the pin folder, whatever path it writes.
      {R"(<Cfg><MapPin count="1" defaultSel="1" defaultColor=""><Pin name="../../etc/x.png"/>)"
       R"(</MapPin></Cfg>)",
       1,
       0,
       "",
       {"x.png"}},
      {R"(<Cfg><MapPin defaultSel="1"/></Cfg>)", 0, 0, "", {}}, // no count
      {"<Cfg><MapPin count=\"2\"", 0, 0, "", {}},               // not well-formed
      {"", 0, 0, "", {}},
  };
  for (const Case& c : cases) {
    const MapPinCatalogue catalogue = Read(c.xml);
    EXPECT_EQ(catalogue.count, c.count) << c.xml;
    EXPECT_EQ(catalogue.defaultIndex, c.defaultIndex) << c.xml;
    EXPECT_EQ(catalogue.defaultColor, c.colour) << c.xml;
    EXPECT_EQ(catalogue.names, c.names) << c.xml;
  }
  MapPinCatalogue missing;
  missing.Load(home.dir() + "/none.xml");
  EXPECT_EQ(missing.count, 0);
}

TEST_F(MapPinCatalogueTest, AnIndexOutsideTheCatalogueShowsTheDefaultIcon) {
  MapPinCatalogue catalogue;
  catalogue.names = {"a.png", "b.png", "c.png"};
  catalogue.defaultIndex = 1;
  const QString folder = MapPinFolder();
  EXPECT_EQ(folder, home.dir() + "/skin/MapPin/");
  EXPECT_EQ(catalogue.IconPath(2), folder + "c.png");
  EXPECT_EQ(catalogue.IconPath(3), folder + "b.png");
  EXPECT_EQ(catalogue.IconPath(-1), folder + "b.png");
  catalogue.defaultIndex = 7;
  EXPECT_EQ(catalogue.IconPath(9), folder + "a.png");
  EXPECT_EQ(MapPinCatalogue().IconPath(0), "");
}
