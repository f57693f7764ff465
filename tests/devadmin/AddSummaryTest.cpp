// The closing notice of an add of found devices: every checked row is named with its fate, the
// reason of a refusal included, whatever else was shown meanwhile.
#include "devadmin/AddSummary.h"
#include "foundation/LanTable.h"

#include <gtest/gtest.h>

TEST(AddSummary, EveryRowIsNamedWithItsFateInTheOperatorsLanguage) {
  using F = RowFate;
  const struct {
    const char* label;
    QList<ROW_FATE> rows;
    QString english;
  } cases[] = {
      {"nothing checked", {}, ""},
      {"all added",
       {{F::Added, "DVR_10.0.0.5_6036", {}}, {F::Added, "VEZIDIVU_10.0.0.6_8200", {}}},
       "Added: DVR_10.0.0.5_6036, VEZIDIVU_10.0.0.6_8200."},
      // The case the operator met: the first row went to the manual add and the batch ended.
      {"handed over, then ended",
       {{F::ToManualAdd, "127.0.63.12", {}}, {F::NotTried, "127.0.63.13", {}}},
       "To be corrected in the manual add: 127.0.63.12.\n"
       "Not tried, the batch ended before them: 127.0.63.13."},
      {"every fate, grouped in a fixed order whatever the rows' order",
       {{F::NotTried, "10.0.0.9", {}},
        {F::Refused, "10.0.0.7", "The device could not be logged in."},
        {F::Added, "A5_10.0.0.1_9000", {}},
        {F::Moved, "10.0.0.3", {}},
        {F::AlreadyThere, "10.0.0.2", {}},
        {F::Refused, "10.0.0.8", "name taken by Gate"},
        {F::ToManualAdd, "10.0.0.4", {}}},
       "Added: A5_10.0.0.1_9000.\n"
       "Already in the device list: 10.0.0.2.\n"
       "Given an address in this computer's network, to be added after a new search: 10.0.0.3.\n"
       "Not added: 10.0.0.7 (The device could not be logged in); 10.0.0.8 (name taken by Gate).\n"
       "To be corrected in the manual add: 10.0.0.4.\n"
       "Not tried, the batch ended before them: 10.0.0.9."},
  };
  CLanTable::Global() = CLanTable(); // a load adds to the table
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  for (const auto& c : cases)
    EXPECT_EQ(AddSummaryText(c.rows), c.english) << c.label;

  CLanTable::Global() = CLanTable(); // a load adds to the table
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-ru.xml"));
  EXPECT_EQ(AddSummaryText(cases[2].rows), u"Исправьте при ручном добавлении: 127.0.63.12.\n"
                                           u"Не опробованы, добавление закончилось раньше: "
                                           u"127.0.63.13."_qs);
  CLanTable::Global() = CLanTable(); // a load adds to the table
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
}
