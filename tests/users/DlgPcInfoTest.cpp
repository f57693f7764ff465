// The PC information dialog: the clock over its whole client area, running from the start, in
// every language.

#include "foundation/LanTable.h"
#include "users/DlgPcInfo.h"
#include "widgets/TimeCtrl.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DlgPcInfoTest, ThePcInformationDialogCoversItselfWithTheClock) {
  for (const char* lang : {"cn", "en", "ptg", "ru"}) {
    CLanTable::Global() = CLanTable(); // a load adds to the table
    ASSERT_TRUE(CLanTable::Global().Load(QString("LanTable-%1.xml").arg(lang)));
    CDlgPcInfo dialog;
    dialog.OnInitDialog();
    dialog.Clock()->CpuUsage = [] { return 12; };
    dialog.resize(160, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.Clock()->geometry(), dialog.rect());
    EXPECT_TRUE(dialog.Clock()->TimerStarted());
    const QImage shot = dialog.grab().toImage();
    EXPECT_TRUE(shot.scaled(shot.size() * 4).save(QString("pc_info_clock_%1.png").arg(lang)));
  }
  CLanTable::Global() = CLanTable();
  CLanTable::Global().Load("LanTable-en.xml");
}

} // namespace
