// A log detail longer than its column: the file's name and the reason at its end stay whole, the
// folders before the name give way; a detail without either is cut at its end.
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
      {"no reason: the name stays", "Stopped Gate:/aaaaaaaaaa/b.asf", 20,
       "Stopped Gate:" + ellipsis + "/b.asf"},
      {"path gives way", "Stopped Gate:/aaaaaaaaaaaaaaaaaaaa/b.asf (full)", 40,
       "Stopped Gate:/aaaaaaaaaaaa" + ellipsis + "/b.asf (full)"},
      {"a long file name", "Stopped Gate:/aaaaaaaaaa/" + QString(30, 'n') + ".asf (full)", 60,
       "Stopped Gate:/aaa" + ellipsis + '/' + QString(30, 'n') + ".asf (full)"},
      {"a name too long to keep: the reason stays", "Stopped:/a/" + QString(40, 'n') + " (full)",
       30, "Stopped:/a/nnn" + ellipsis + QString(8, 'n') + " (full)"},
      {"a reason too long to keep", "Stopped:aaaaaaaaaaa (" + QString(40, 'r') + ')', 30,
       "Stopped:aaaaaaaaaaa (" + QString(9, 'r')},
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
