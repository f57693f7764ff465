// A search page closed while its engines, search threads and login check run joins every worker
// it started: afterwards no thread of the page is left, and no late result reaches it.
#include "SearchPageFixture.h"

#include <QDir>
#include <QFile>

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

} // namespace
