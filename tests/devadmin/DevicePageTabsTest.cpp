// The tab strip of the device pages: it wears the skin of the device panel (not the plain blue
// of the frame), and every tab it shows leads to its list; the group tab, which would lead
// nowhere here, is not shown. Pictures: device_page_tabs_<page>.png in the working folder.
#include "devadmin/DeviceMngDlg.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/TreeFixture.h"
#include "foundation/LanTable.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include <QDir>
#include <QTest>

namespace {

bool Near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

using DevicePageTabsTest = TreeFixture;

TEST_F(DevicePageTabsTest, TheStripWearsThePanelSkinAndEveryShownTabLeadsToItsList) {
  const int site = AddArea("Site");
  AddDevice(site, "Gate", 64, "127.0.0.95", 8200, 1);
  MakeTree();
  const QColor frameBlue(69, 106, 187);
  TDeviceMngDlg pages;
  QPalette inFrame = pages.palette(); // the main frame hands its plain blue down
  inFrame.setColor(QPalette::Window, frameBlue);
  pages.setPalette(inFrame);
  pages.resize(1280, 660);
  pages.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
  auto* deviceTab = pages.findChild<CPngButton*>(QString::number(TDeviceMngDlg::IDC_DEVICE_LIST));
  auto* groupTab = pages.findChild<CPngButton*>(QString::number(TDeviceMngDlg::IDC_GROUP_LIST));
  ASSERT_TRUE(deviceTab && groupTab);
  const QImage skin(Skin::MainPath("bg.png"));
  ASSERT_FALSE(skin.isNull());

  for (int page : {0, 1, 4}) {
    pages.ShowPage(page);
    QCoreApplication::processEvents();
    EXPECT_TRUE(deviceTab->isVisible()) << page;
    EXPECT_FALSE(groupTab->isVisible()) << page << ": a tab that leads nowhere is not shown";
    EXPECT_EQ(deviceTab->Caption(), GetLanText(10299));

    // A real click on the device tab keeps its list in front and the tab marked.
    QTest::mouseClick(deviceTab, Qt::LeftButton, {}, deviceTab->rect().center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(deviceTab->GetChecked()) << page;
    EXPECT_EQ(pages.m_nCurPage, page) << "the tab keeps the page";
    if (page != 4) {
      EXPECT_TRUE(pages.Tree()->isVisible()) << page << ": the device list shows";
    }

    const QImage shown = pages.grab().toImage();
    EXPECT_TRUE(
        shown.save(QDir::current().absoluteFilePath(QString("device_page_tabs_%1.png").arg(page))));
    // The strip beside and between the tabs is the panel's skin, stretched over the page.
    const QRect strip(0, 0, TDeviceMngDlg::kTreeWidth, 35);
    for (QPoint at : {QPoint(strip.right() - 4, 4), QPoint(strip.right() - 4, 30),
                      QPoint(deviceTab->geometry().right() + 10, 20), QPoint(2, 2)}) {
      if (deviceTab->geometry().contains(at))
        continue;
      const QColor seen = shown.pixelColor(at);
      const QColor wanted = skin.pixelColor(at.x() * skin.width() / pages.width(),
                                            at.y() * skin.height() / pages.height());
      EXPECT_FALSE(Near(seen, frameBlue, 30)) << page << " at " << at.x() << "," << at.y();
      EXPECT_TRUE(Near(seen, wanted, 12))
          << page << " at " << at.x() << "," << at.y() << ": " << seen.name().toStdString()
          << " instead of " << wanted.name().toStdString();
    }
  }
}
