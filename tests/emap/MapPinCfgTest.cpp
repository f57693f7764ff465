// The pin dialog and its icon picker with the skin's pin catalogue, pressed with the mouse: the
// picker's grid, an icon chosen, a colour chosen, and the read-only look outside edit mode.
#include "emap/MapPinCfg.h"
#include "emap/MapIcoSelDlg.h"
#include "foundation/LanTable.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/ColorBtn.h"
#include "widgets/MapPinStatic.h"
#include "widgets/SkinLayout.h"
#include "widgets/WindowHelpers.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Checks the icon picker's grid arithmetic as a table, then works the pin dialog with mouse and
// keys. The fixture loads the English texts and sets the skin folder before a dialog is built. Run
// queues the steps ahead of the blocking DoModal, so they play inside the dialog's loop, and
// rejects a dialog they leave open. Values go in through the public fields, and the chosen icon,
// colour and name are read back from the same fields after OK.
TEST(IconPickerLayout, RowsHeightAndCells) {
  // Eight cells of 28 fill the width of 224, so the ninth icon starts a second row. The height is
  // 24 a row plus 2, and a cell's height is that divided by the rows in whole numbers: 17 icons
  // give 3 rows, 3 * 24 + 2 = 74, and 74 / 3 = 24. No icons leave 0 rows and the bare 2.
  const struct {
    int count;
    IconGridLayout grid;
  } cases[] = {{1, {1, 26, {28, 26}}},
               {8, {1, 26, {28, 26}}},
               {9, {2, 50, {28, 25}}},
               {17, {3, 74, {28, 24}}},
               {0, {0, 2, {}}}};
  for (const auto& c : cases)
    EXPECT_EQ(IconPickerLayout(c.count, 224), c.grid) << c.count;
}

class MapPinCfgTest : public testing::Test {
protected:
  void SetUp() override {
    CLanTable::Global().Load("LanTable-en.xml");
    Skin::SetFolder(VZ_SKIN_DIR);
    // Read only after SetFolder, since the path is built from the folder just set.
    folder = Skin::Folder() + "MapPin/";
  }
  // The skin folder is shared by the whole process, so it is reset for the tests that follow.
  void TearDown() override { Skin::SetFolder(QString()); }
  int Run(CMapPinCfg& dlg, const std::function<void()>& steps) {
    QTimer::singleShot(0, &dlg, [&] {
      steps();
      if (dlg.isVisible())
        dlg.reject();
    });
    return dlg.DoModal();
  }
  static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

  QString folder;
  // Nine names, one more than a row holds. The last four repeat earlier ones, so a path alone does
  // not tell which cell was chosen; the index does.
  const QStringList icons{"pin_camera.png", "pin_device.png", "pin_alarm.png",
                          "pin_preset.png", "pin_marker.png", "pin_camera.png",
                          "pin_device.png", "pin_alarm.png",  "pin_preset.png"};
};

TEST_F(MapPinCfgTest, AnIconAndAColourAreChosenInEditMode) {
  CMapPinCfg dlg(folder, icons);
  dlg.m_strName = "Gate Door";
  dlg.m_strBinding = "Gate Channel Door";
  dlg.m_strIconPath = folder + icons[0];
  dlg.m_bEditMode = TRUE;
  // Stands in for the colour chooser. No text colour was set on the dialog, so it must be offered
  // black.
  dlg.ChooseColor = [](QWidget*, QColor initial) {
    EXPECT_EQ(initial, QColor(Qt::black));
    return QColor(0, 128, 255);
  };
  QImage picture;
  QRect picker;
  const int result = Run(dlg, [&] {
    Click(dlg.GetDlgItem(1265));
    // A failed ASSERT leaves only this lambda. Run then cancels the dialog, and the check for IDOK
    // below stops the test itself.
    ASSERT_TRUE(dlg.IconPicker()->isVisible());
    picker = dlg.IconPicker()->geometry();
    picture = dlg.grab().toImage();
    EXPECT_EQ(dlg.IconPicker()->CellCount(), 9);
    Click(dlg.IconPicker()->Cell(8)); // the second row's one icon
    // The cell's click reaches the dialog as a posted message.
    EXPECT_TRUE(WaitUntil([&] { return !dlg.IconPicker()->isVisible(); }, 5000));
    Click(dlg.GetDlgItem(1266));
    auto* name = qobject_cast<QLineEdit*>(dlg.GetDlgItem(1151));
    name->selectAll();
    QTest::keyClicks(name, "North gate");
    Click(dlg.GetDlgItem(IDOK));
  });
  picture.save(QDir::tempPath() + "/vz-emap-pincfg.png");
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(dlg.m_nIconIndex, 8);
  EXPECT_EQ(dlg.m_strIconPath, folder + "pin_preset.png");
  EXPECT_EQ(dlg.m_textColor, RGB(0, 128, 255));
  EXPECT_EQ(dlg.m_strName, "North gate");
  EXPECT_EQ(picker.height(), 50) << "nine icons: two rows";
  EXPECT_EQ(dlg.windowTitle(), "Pin configuration");
}

TEST_F(MapPinCfgTest, OutsideEditModeTheValuesAreOnlyShown) {
  CMapPinCfg dlg(folder, icons);
  dlg.m_strName = "Gate Door";
  dlg.m_strBinding = "Gate Channel Door";
  dlg.m_textColor = RGB(0, 200, 0);
  dlg.m_strIconPath = folder + icons[2];
  // Starts as true, so the test also fails if the steps never run; a single enabled control keeps
  // it true.
  bool groupEnabled = true;
  QString name, binding;
  Run(dlg, [&] {
    groupEnabled = dlg.GetDlgItem(1272)->isEnabled() || dlg.GetDlgItem(1151)->isEnabled() ||
                   dlg.GetDlgItem(1265)->isEnabled() || dlg.GetDlgItem(1266)->isEnabled();
    name = qobject_cast<QLineEdit*>(dlg.GetDlgItem(1151))->text();
    // A disabled button ignores the click, so the picker must stay hidden.
    Click(dlg.GetDlgItem(1265));
    EXPECT_FALSE(dlg.IconPicker()->isVisible());
  });
  EXPECT_FALSE(groupEnabled);
  EXPECT_EQ(name, "Gate Door");
  EXPECT_EQ(qobject_cast<CColorBtn*>(dlg.GetDlgItem(1266))->GetColor(), RGB(0, 200, 0));
  EXPECT_TRUE(qobject_cast<CColorBtn*>(dlg.GetDlgItem(1265))->HasPicture());
}

// The group's controls follow edit mode; the binding above the group and the buttons below it do
// not. The controls lie inside the group box as its siblings, so the box helper reaches them all.
TEST_F(MapPinCfgTest, TheGroupsControlsAreEnabledOnlyInEditMode) {
  // The group box 1272 is itself in the list, because the helper's count at the end includes it.
  const int inside[] = {1272, 1208, 1151, 1269, 1265, 1267, 1266};
  const int outside[] = {1254, 1255, IDOK, IDCANCEL};
  for (const BOOL editMode : {TRUE, FALSE}) {
    SCOPED_TRACE(editMode);
    CMapPinCfg dlg(folder, icons);
    dlg.m_strName = "Gate Door";
    dlg.m_strBinding = "Gate Channel Door";
    dlg.m_strIconPath = folder + icons[1];
    dlg.m_bEditMode = editMode;
    QString typed;
    Run(dlg, [&] {
      for (int id : inside)
        EXPECT_EQ(dlg.GetDlgItem(id)->isEnabled(), bool(editMode)) << id;
      for (int id : outside)
        EXPECT_TRUE(dlg.GetDlgItem(id)->isEnabled()) << id;
      auto* name = qobject_cast<QLineEdit*>(dlg.GetDlgItem(1151));
      // The click lands to the right of the short text, which puts the caret at its end, so " 2"
      // is appended. In view mode the disabled field takes neither click nor keys.
      QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
      QTest::keyClicks(name, " 2");
      typed = name->text();
      dlg.grab().save(QDir::tempPath() +
                      QString("/vz-emap-pincfg-%1.png").arg(editMode ? "edit" : "view"));
      // Has to come last: it enables the whole group whatever the mode, and would spoil the checks
      // above in view mode.
      EXPECT_EQ(EnableGroupBoxContents(dlg.GetDlgItem(1272), TRUE), int(std::size(inside)));
    });
    EXPECT_EQ(typed, editMode ? "Gate Door 2" : "Gate Door");
  }
}
