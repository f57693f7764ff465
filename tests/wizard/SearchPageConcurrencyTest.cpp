// A search page closed while its engines, search threads and login check run joins every worker
// it started: afterwards no thread of the page is left, and no late result reaches it.
#include "SearchPageFixture.h"

#include "foundation/LanTable.h"
#include "wizard/WizardLoginProbes.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// The threads of this process whose names begin with prefix.
int ThreadsNamed(const QString& prefix) {
  int count = 0;
  for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm("/proc/self/task/" + task + "/comm");
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith(prefix.toLatin1()))
      ++count;
  }
  return count;
}

using SearchPageConcurrencyTest = SearchPageFixture;

TEST_F(SearchPageConcurrencyTest, ClosingThePageMidSearchJoinsEveryWorker) {
  for (int round = 0; round < 3; ++round) {
    page = std::make_unique<CSetupWizardSearchDev>();
    page->show();
    page->OnSearch(); // own SDK and ONVIF
    ASSERT_TRUE(WaitUntil([&] { return page->ResultList()->GetItemCount() >= 2; }, 20000));
    // The login check starts 1.5 s after a search; the A6 search waits 5 s.
    WaitUntil([] { return ThreadsNamed("wizard-login") > 0; }, 3000);
    page->ProtocolCombo()->setCurrentIndex(6);
    page->OnSearch();
    page->ProtocolCombo()->setCurrentIndex(5);
    page->OnSearch();
    // A new thread takes its name once it runs.
    EXPECT_TRUE(WaitUntil([] { return ThreadsNamed("search-a6") == 1; }, 3000))
        << "the A6 search runs for 5 s";
    page.reset();
    EXPECT_EQ(ThreadsNamed("wizard-"), 0) << "round " << round;
    EXPECT_EQ(ThreadsNamed("search-"), 0) << "round " << round;
    QCoreApplication::processEvents(); // late results posted to the gone page are dropped
  }
}

// A search frees the rows of the one before while that one's login check may still run: the
// check's late outcome must land on no row of the new search, whatever memory the new rows take.
TEST_F(SearchPageConcurrencyTest, ALateLoginOutcomeOfAnEarlierSearchLandsOnNoNewRow) {
  std::atomic<bool> firstRound{true}, hold{true};
  std::atomic<int> held{0};
  page->loginProbe = [&](const CWizardLoginCheck::Row&, int* error) {
    if (!firstRound)
      return true;
    ++held;
    for (int i = 0; i < 4000 && hold; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    *error = kLoginRefusedByDevice;
    return false;
  };
  auto* search = page->findChild<QPushButton*>(QString::number(CSetupWizardSearchDev::kSearchId));
  QTest::mouseClick(search, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return page->ResultList()->GetItemCount() >= 2; }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return held > 0; }, 20000)) << "the first check runs";

  firstRound = false;
  ASSERT_TRUE(WaitUntil([&] { return search->isEnabled(); }, 20000));
  QTest::mouseClick(search, Qt::LeftButton);
  const QString loggedIn = GetLanText(11299);
  const auto allLoggedIn = [&] {
    const QStringList status = Column(2);
    return page->ResultList()->GetItemCount() >= 2 && status.count(loggedIn) == status.size();
  };
  ASSERT_TRUE(WaitUntil(allLoggedIn, 20000)) << Column(2).join(",").toStdString();

  hold = false; // the first check's outcome comes late
  ASSERT_TRUE(WaitUntil([] { return ThreadsNamed("wizard-login") == 0; }, 20000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(allLoggedIn()) << Column(2).join(",").toStdString();
}

} // namespace
