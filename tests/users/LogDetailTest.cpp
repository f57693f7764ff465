// A log detail longer than its column: the reason at its end stays whole, the path before it
// gives way in its middle; a detail without a reason is cut at its end.
#include "users/LogServer.h"

#include "foundation/QStringPrinter.h"

#include <gtest/gtest.h>

TEST(LogDetailTest, WhereARowMustBeCutThePathGivesWayNotTheReason) {
  const QString ellipsis(QChar(0x2026));
  struct Case {
    const char* name;
    QString detail;
    qsizetype max;
    QString fitted;
  };
  const Case cases[] = {
      {"fits", "Stopped Gate:/a/b.asf (full)", 40, "Stopped Gate:/a/b.asf (full)"},
      {"no reason", "Stopped Gate:/aaaaaaaaaa/b.asf", 20, "Stopped Gate:/aaaaaa"},
      {"path gives way", "Stopped Gate:/aaaaaaaaaaaaaaaaaaaa/b.asf (full)", 40,
       "Stopped Gate:/aaaaaaa" + ellipsis + "aaaaa/b.asf (full)"},
      {"a reason too long to keep", "Stopped:/aaaaaaaaaa (" + QString(40, 'r') + ')', 30,
       "Stopped:/aaaaaaaaaa (" + QString(9, 'r')},
      {"brackets inside, no reason at the end", "Gate( host_1):" + QString(30, 'p'), 20,
       "Gate( host_1):pppppp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString fitted = FitLogDetail(c.detail, c.max);
    EXPECT_EQ(fitted, c.fitted) << fitted.toStdString();
    EXPECT_LE(fitted.size(), c.max);
  }
}
