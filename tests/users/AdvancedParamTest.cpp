// The advanced settings dialog: its owner-drawn page list pressed with the mouse, and the joystick
// page that lives with the dialog, placed like the others and never shown.
#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "liveview/DlgJoyConfig.h"
#include "support/TestPaths.h"
#include "users/AdvancedPage.h"
#include "users/DlgAdvancedParam.h"
#include "widgets/ControlWindow.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinTheme.h"
#include "widgets/TreeCtrlBT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A settings page that accepts its values.
class NamedPage : public CAdvancedPage {
public:
  NamedPage(const QString& name, QWidget* parent) : CAdvancedPage(parent) {
    (new QLabel(name, this))->setGeometry(10, 10, 200, 24);
  }
  int SaveConfig() override { return 1; }
  void ShowError() override {}
};

// Counts the times its widget is shown.
class ShowCounter : public QObject {
public:
  // Adds 1 for a show event and 0 for others. Returning false lets the event go on to the page, so
  // counting does not change what the page does.
  bool eventFilter(QObject*, QEvent* event) override {
    shows += event->type() == QEvent::Show;
    return false;
  }
  int shows = 0;
};

// Searches all descendants, not just direct children, because most of the joystick fields sit
// inside a group box. Null when no widget has the id.
QWidget* Control(QWidget* page, int id) {
  for (QWidget* w : page->findChildren<QWidget*>())
    if (GetDlgCtrlID(w) == id)
      return w;
  return nullptr;
}

// The skin folder, the language table, the registered pages and the user level are shared by the
// whole process. SetUp puts them in place before a test builds its dialog, and TearDown puts back
// the level and clears the pages and the skin folder for the tests that follow.
class AdvancedParamTest : public testing::Test {
protected:
  void SetUp() override {
    Skin::SetFolder(VZ_SKIN_DIR);
    ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
    RegisterAdvancedPages({[](QWidget* p) { return new NamedPage("File server page", p); },
                           [](QWidget* p) { return new NamedPage("HTTP server page", p); }});
    level = TreeContext().UserLevel;
    TreeContext().UserLevel = 1;
  }
  void TearDown() override {
    TreeContext().UserLevel = level;
    RegisterAdvancedPages({});
    Skin::SetFolder(QString());
  }
  // Clicks, visibility and grabs need a window that is really on the screen, so this waits for it
  // to be exposed.
  void Show(TDlgAdvancedParam& dialog) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }
  // The click goes to the viewport, which is where an item view takes its mouse events and whose
  // coordinates TextRect is used in.
  static void Click(CTreeCtrlBT* tree, QPoint at) {
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  }

  int level = 0;
};

TEST_F(AdvancedParamTest, TheOwnerDrawnPageListShowsThePageOfTheClickedItem) {
  TDlgAdvancedParam dialog;
  dialog.setPalette(SkinThemePalette());
  Show(dialog);
  CTreeCtrlBT* tree = dialog.Tree();
  ASSERT_EQ(dialog.findChild<CTreeCtrlBT*>(QString::number(TDlgAdvancedParam::IDC_TREE)), tree);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->childCount(), 2);
  QTreeWidgetItem* fileItem = root->child(0);
  QTreeWidgetItem* httpItem = root->child(1);
  // Each item shows the folder bitmap and carries its page (the root none).
  const struct {
    QTreeWidgetItem* item;
    COLORREF colour;
    QWidget* page;
  } items[] = {{root, RGB(64, 61, 58), nullptr},
               {fileItem, RGB(54, 61, 58), dialog.FilePage()},
               {httpItem, RGB(54, 61, 58), dialog.HttpPage()}};
  for (const auto& i : items) {
    SCOPED_TRACE(i.item->text(0).toStdString());
    ASSERT_NE(tree->FindItemBitmap(i.item), nullptr);
    EXPECT_FALSE(tree->FindItemBitmap(i.item)->bitmap.isNull());
    EXPECT_EQ(tree->FindItemBitmap(i.item)->colour, i.colour);
    // The item data is the page's address as a number, so the root, which has no page, must carry
    // 0.
    EXPECT_EQ(tree->GetItemData(i.item), reinterpret_cast<UINT_PTR>(i.page));
  }
  EXPECT_FALSE(dialog.FilePage()->isVisible()) << "only the tree at first";
  EXPECT_FALSE(dialog.HttpPage()->isVisible());

  // The HTTP item is the last row, so three row heights below its centre no item is left to hit.
  const QPoint below(tree->TextRect(httpItem).center() + QPoint(0, 3 * CTreeCtrlBT::kItemHeight));
  // The steps build on each other. Clicking the file item twice must not hide its page again,
  // empty space must leave that page up, and the root must hide both pages before the HTTP item
  // brings one back.
  const struct {
    const char* step;
    QPoint at;
    QTreeWidgetItem* shown;
  } steps[] = {{"the HTTP item", tree->TextRect(httpItem).center(), httpItem},
               {"the file item", tree->TextRect(fileItem).center(), fileItem},
               {"the file item again", tree->TextRect(fileItem).center(), fileItem},
               {"empty space", below, fileItem},
               {"the root", tree->TextRect(root).center(), nullptr},
               {"the HTTP item after the root", tree->TextRect(httpItem).center(), httpItem}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    Click(tree, s.at);
    EXPECT_EQ(dialog.ShownItem(), s.shown);
    // With shown null, as after the root, both comparisons expect a hidden page.
    EXPECT_EQ(dialog.FilePage()->isVisible(), s.shown == fileItem);
    EXPECT_EQ(dialog.HttpPage()->isVisible(), s.shown == httpItem);
    if (s.shown) {
      EXPECT_EQ(tree->currentItem(), s.shown) << "the clicked item is selected";
    }
  }

  // The tree paints its rows itself: the root on the group band, the chosen item on the
  // selection gradient.
  Click(tree, tree->TextRect(fileItem).center());
  const QImage picture = dialog.grab().toImage();
  picture.save(QDir::tempPath() + "/vz-users-advanced-tree.png");
  // Grabbed from the viewport alone, so that TextRect positions can be used as pixel positions
  // without an offset.
  const QImage rows = tree->viewport()->grab().toImage();
  // Column 0 lies left of the text, so the sample is the band and not a letter.
  EXPECT_EQ(rows.pixelColor(0, tree->TextRect(root).top() + 2), QColor(128, 160, 255));
  const QRect chosen = tree->TextRect(fileItem);
  // Two pixels from the right edge the gradient is clear of the text. Green falls from about 219
  // at the top of the row to about 151 at its bottom; the tolerances accept 215 to 223 and 145 to
  // 157.
  EXPECT_NEAR(rows.pixelColor(rows.width() - 2, chosen.top()).green(), 219, 4);
  EXPECT_NEAR(rows.pixelColor(rows.width() - 2, chosen.bottom() - 1).green(), 151, 6);
  EXPECT_EQ(rows.pixelColor(rows.width() - 2, tree->TextRect(httpItem).center().y()),
            QColor(Qt::white));
}

TEST_F(AdvancedParamTest, TheJoystickPageLivesHiddenWithTheDialogAndHoldsItsFields) {
  // Counter and pointer are declared outside the dialog's block because both are read after the
  // dialog is gone.
  ShowCounter counter;
  QPointer<TDlgJoyConfig> page;
  {
    TDlgAdvancedParam dialog;
    page = dialog.JoystickPage();
    ASSERT_NE(page, nullptr);
    // Installed before the dialog is shown, so that a page shown along with it would be counted.
    page->installEventFilter(&counter);
    Show(dialog);
    EXPECT_EQ(page->parentWidget(), &dialog);
    EXPECT_EQ(page->geometry(), dialog.FilePage()->geometry()) << "placed as the other pages";

    // No tree item leads to it, so no click shows it.
    CTreeCtrlBT* tree = dialog.Tree();
    // itemBelow walks the visible rows from the root through its children and gives null after the
    // last one, so each row is checked and clicked.
    for (QTreeWidgetItem* item = tree->topLevelItem(0); item; item = tree->itemBelow(item)) {
      EXPECT_NE(tree->GetItemData(item), reinterpret_cast<UINT_PTR>(page.data()));
      Click(tree, tree->TextRect(item).center());
    }

    const struct {
      int id;
      const char* type;
      QString text;
    } fields[] = {{TDlgJoyConfig::kEnableId, "QCheckBox", "Enable Joy stick"},
                  {TDlgJoyConfig::kButton1Id, "QPushButton", "BUTTON1"},
                  {TDlgJoyConfig::kButton2Id, "QPushButton", "BUTTON2"},
                  {TDlgJoyConfig::kFunction1Id, "QComboBox", ""},
                  {TDlgJoyConfig::kFunction2Id, "QComboBox", ""}};
    for (const auto& f : fields) {
      SCOPED_TRACE(f.id);
      QWidget* w = Control(page, f.id);
      ASSERT_NE(w, nullptr);
      // The exact class name is compared, so a class derived from the expected one would fail
      // here.
      EXPECT_STREQ(w->metaObject()->className(), f.type);
      if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        EXPECT_EQ(button->text(), f.text);
        EXPECT_FALSE(button->isChecked());
      }
      if (auto* combo = qobject_cast<QComboBox*>(w)) {
        EXPECT_EQ(combo->count(), 0) << "no entries";
      }
      // The check box stands outside the group; the other four must have the group box as their
      // direct parent.
      if (f.id != TDlgJoyConfig::kEnableId) {
        auto* group = qobject_cast<QGroupBox*>(w->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), "Button Function");
      }
    }
    page->grab().save(QDir::tempPath() + "/vz-users-advanced-joystick.png");

    dialog.OnOK();
    EXPECT_EQ(dialog.result(), IDOK) << "OK applies the two server pages alone";
  }
  EXPECT_EQ(counter.shows, 0) << "never shown";
  EXPECT_TRUE(page.isNull()) << "destroyed with the dialog";
}

} // namespace
