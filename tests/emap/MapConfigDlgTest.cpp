// The map dialog driven with real key and mouse events on the seeded encrypted database: its
// checks keep it open and write nothing; a new picture is copied into the map folder.
#include "emap/MapConfigDlg.h"
#include "MapFixture.h"
#include "device/tree/BoxAnswers.h"
#include "support/FakeClock.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Drives CMapConfigDlg in its three modes: new map, edit and view. A test fills the dialog's
// public fields, puts a lambda in ChoosePicture where a picture is to be picked, and calls Run,
// which shows the dialog modally and plays the steps inside its event loop. Type, Click and Text
// reach the controls by number and send real events, so a disabled control or a refused input
// shows up as it would on screen. After Run the tests compare the result code, the collected box
// texts, the MapMng rows and the files in the map folder.
class MapConfigDlgTest : public MapFixture {
protected:
  // Runs the dialog; steps run once it shows, and whatever is left open is cancelled.
  int Run(CMapConfigDlg& dlg, const std::function<void()>& steps) {
    // The timer has to be queued before DoModal, which blocks: with a delay of 0 it fires as soon
    // as the modal loop runs. The captures by reference hold because Run does not return before
    // that loop ends.
    QTimer::singleShot(0, &dlg, [&] {
      steps();
      // A dialog that refused OK would keep DoModal waiting for ever. The reject ends it with
      // IDCANCEL, which the tests read as "was still open".
      if (dlg.isVisible())
        dlg.reject();
    });
    return dlg.DoModal();
  }
  static void Type(CMapConfigDlg& dlg, int id, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
    edit->selectAll();
    // Deleting first matters for an empty text: keyClicks then sends no key, and only this Delete
    // leaves the field empty.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  static void Click(CMapConfigDlg& dlg, int id) {
    QTest::mouseClick(dlg.GetDlgItem(id), Qt::LeftButton);
  }
  static QString Text(CMapConfigDlg& dlg, int id) {
    return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id))->text();
  }
  QStringList MapFiles() const { return QDir(MapFolder()).entryList(QDir::Files); }

  // Fixes the time, and with it the number put into a copied picture's name.
  FakeClock clock;
  // Collects the box texts; each Take returns those shown since the Take before.
  BoxAnswers boxes;
};

} // namespace

TEST_F(MapConfigDlgTest, ChecksKeepTheDialogOpenAndWriteNothing) {
  // One row and one file exist beforehand, so "nothing written" means that both counts stay at 1.
  // The name is also the one the sibling case collides with, in capitals, so the comparison must
  // ignore case.
  AddMap("Hall", -1, MakePicture(MapFolder() + "hall_1.jpg"));
  const QString good = MakePicture(home.path("pictures/floor.jpg"));
  QFile bad(home.path("pictures/notes.jpg"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The name ends in .jpg but the content is text, so only a check that reads the file can refuse
  // it.
  bad.write("this is no picture");
  bad.close();
  const struct {
    const char* what;
    QString name;
    QString picture;
    bool mapFolderBlocked;
    QString box;
  } cases[] = {
      {"empty name", "", good, false, "Error: Please enter a map name."},
      {"long name", QString(33, 'x'), good, false,
       "Prompt: The name may have at most 32 characters."},
      {"no picture", "Floor", "", false, "Error: Please choose a map picture."},
      {"sibling name", "HALL", good, false, "Error: This name already exists."},
      {"bad picture", "Floor", bad.fileName(), false, "Error: The picture cannot be opened."},
      {"failed copy", "Floor", good, true,
       "Error: The picture could not be copied into the map folder."},
  };
  for (const auto& c : cases) {
    // A file where the map folder should be: nothing can be copied into it.
    const QString blocked = home.path("blocked");
    // This case has to stay last: it removes the map folder with hall_1.jpg for good, which is why
    // its expected file count is 0 and not 1. The folder must go before a file can take its name.
    if (c.mapFolderBlocked) {
      ASSERT_TRUE(QDir(MapFolder()).removeRecursively());
      QFile file(home.path("MAP"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CMapConfigDlg dlg;
    dlg.ChoosePicture = [&](QWidget*) { return c.picture; };
    bool openAfterOk = false;
    const int result = Run(dlg, [&] {
      // Without the press on the browse button the dialog has no picture, which is the "no
      // picture" case.
      if (!c.picture.isEmpty())
        Click(dlg, 1149);
      // The name is typed after browsing because choosing a picture fills in the file's base name;
      // the other way round, the empty name would become "floor".
      Type(dlg, 1151, c.name);
      Click(dlg, IDOK);
      // Read inside the steps, since after Run the dialog is closed in either case.
      openAfterOk = dlg.isVisible();
    });
    EXPECT_TRUE(openAfterOk) << c.what;
    EXPECT_EQ(result, IDCANCEL) << c.what;
    EXPECT_EQ(boxes.Take(), QStringList{c.box}) << c.what;
    EXPECT_EQ(Count("SELECT * FROM [MapMng]"), 1) << c.what;
    EXPECT_EQ(QDir(MapFolder()).entryList(QDir::Files).size(), c.mapFolderBlocked ? 0 : 1)
        << c.what;
  }
  EXPECT_TRUE(dbErrors.isEmpty());
}

TEST_F(MapConfigDlgTest, NewMapCopiesThePictureIntoTheMapFolder) {
  // With four maps in the table the proposed name ends in 5.
  for (int i = 0; i < 4; ++i)
    AddMap(QString("Map%1").arg(i), -1, "");
  const QString chosen = MakePicture(home.path("pictures/floor.jpg"));
  clock.Advance(4242);
  CMapConfigDlg dlg;
  dlg.m_nParentMapID = 3;
  dlg.m_strParentName = "Map2";
  dlg.ChoosePicture = [&](QWidget*) { return chosen; };
  QString proposed, afterBrowse, parentText;
  QImage picture;
  const int result = Run(dlg, [&] {
    // Both texts are read before the browse button is pressed, which replaces the proposed name.
    proposed = Text(dlg, 1151);
    parentText = Text(dlg, 1111);
    Click(dlg, 1149);
    afterBrowse = Text(dlg, 1151);
    // Grabbed before OK, while the dialog is still on screen with its preview.
    picture = dlg.grab().toImage();
    Click(dlg, IDOK);
  });
  picture.save(QDir::tempPath() + "/vz-emap-mapconfig.png");
  EXPECT_EQ(proposed, "NewMap5");
  EXPECT_EQ(parentText, "Map2");
  EXPECT_EQ(afterBrowse, "floor");
  // Everything below needs the new row and its id, so the test stops here if OK was refused.
  ASSERT_EQ(result, IDOK);
  const QString copy = MapFolder() + "floor_4242.jpg";
  EXPECT_EQ(dlg.MapPath(), copy);
  EXPECT_TRUE(QFile::exists(copy));
  EXPECT_TRUE(QFile::exists(chosen)) << "the operator's file stays";
  const int map = dlg.NewMapID();
  EXPECT_EQ(GetFieldTextByKey("MapMng", "MapName", "MapID", map), "floor");
  EXPECT_EQ(GetFieldTextByKey("MapMng", "MapPath", "MapID", map), copy);
  EXPECT_EQ(GetFieldTextByKey("MapMng", "ParentMapID", "MapID", map), "3");
  EXPECT_EQ(GetFieldTextByKey("MapMng", "DefaultMap", "MapID", map), "TRUE");
  // The preview shows the chosen picture: its frame's dark lines are on the dialog.
  const QRect preview = dlg.GetDlgItem(1245)->geometry();
  // Counts dark pixels along the preview's middle row, which crosses the picture's frame and its
  // centre line. The pen (60, 70, 90) has a grey value of 69 and the background (214, 222, 230)
  // one of 220, so 100 separates them even when scaling blends the edges a little.
  int dark = 0;
  for (int x = preview.left(); x < preview.right(); ++x)
    dark += qGray(picture.pixel(x, preview.center().y())) < 100;
  EXPECT_GT(dark, 1);
}

TEST_F(MapConfigDlgTest, EditWithoutANewPictureKeepsThePathAndCopiesNothing) {
  const QString stored = MakePicture(MapFolder() + "hall_1.jpg");
  const int map = AddMap("Hall", -1, stored);
  AddMap("Yard", -1, "");
  // The order matters: "yard" collides with "Yard" and must leave the row as it is, then "Hall
  // West" is saved to the same row.
  const struct {
    const char* name;
    int result;
  } cases[] = {{"yard", IDCANCEL}, {"Hall West", IDOK}};
  for (const auto& c : cases) {
    CMapConfigDlg dlg;
    dlg.m_nMode = CMapConfigDlg::Edit;
    dlg.m_nMapID = map;
    dlg.m_strMapName = "Hall";
    dlg.m_strPicPath = stored;
    EXPECT_EQ(Run(dlg,
                  [&] {
                    Type(dlg, 1151, c.name);
                    Click(dlg, IDOK);
                  }),
              c.result)
        << c.name;
    EXPECT_EQ(dlg.windowTitle(), "Edit map");
  }
  // One box for both runs: the accepted name brings up none.
  EXPECT_EQ(boxes.Take(), QStringList{"Error: This name already exists."});
  EXPECT_EQ(GetFieldTextByKey("MapMng", "MapName", "MapID", map), "Hall West");
  EXPECT_EQ(GetFieldTextByKey("MapMng", "MapPath", "MapID", map), stored);
  EXPECT_EQ(MapFiles(), QStringList{"hall_1.jpg"});
}

TEST_F(MapConfigDlgTest, ViewModeShowsAndWritesNothing) {
  const QString stored = MakePicture(MapFolder() + "hall_1.jpg");
  const int map = AddMap("Hall", -1, stored);
  CMapConfigDlg dlg;
  dlg.m_nMode = CMapConfigDlg::View;
  dlg.m_nMapID = map;
  dlg.m_strMapName = "Hall";
  dlg.m_strPicPath = stored;
  // Filled while the dialog is open, in the order of the loop, so one comparison covers all four
  // controls.
  QStringList disabled;
  EXPECT_EQ(Run(dlg,
                [&] {
                  for (int id : {1149, 1111, 1119, 1151})
                    if (!dlg.GetDlgItem(id)->isEnabled())
                      disabled << QString::number(id);
                  Click(dlg, IDOK);
                }),
            IDOK);
  EXPECT_EQ(disabled, QStringList({"1149", "1111", "1119", "1151"}));
  EXPECT_EQ(dlg.windowTitle(), "Map configuration");
  EXPECT_EQ(Text(dlg, 1151), "Hall");
  // OK is accepted in view mode, so the unchanged row count shows that it closes the dialog
  // without an insert.
  EXPECT_EQ(Count("SELECT * FROM [MapMng]"), 1);
  EXPECT_TRUE(boxes.Take().isEmpty());
}
