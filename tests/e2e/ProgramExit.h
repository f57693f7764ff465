#pragma once
// Ending a run as the operator does: the title bar's close button, 26 pixels from the right edge
// of the screen, and the user's password in the exit dialog.

#include "ProgramRun.h"
#include "XServer.h"

#include "foundation/LanTable.h"

#include <gtest/gtest.h>

inline void CloseByTitleBar(ProgramRun& run, const XServer& x, int screenWidth,
                            const QString& password) {
  ASSERT_TRUE(x.Click(screenWidth - 26, 15));
  ASSERT_TRUE(run.Reached("TExitSoftDlg: shown")) << run.Trace().toStdString();
  ASSERT_TRUE(x.Focus(GetLanText(11184)));
  x.Type(password);
  x.Key("Return");
  EXPECT_EQ(run.Ended(), 0) << run.Trace().toStdString();
}
