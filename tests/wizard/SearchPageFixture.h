#pragma once
// The fixture of the search-page tests: the seeded database, language tables and skin of the
// device-tree fixture, and a simulator with one device of every family on loopback addresses of
// this process, which the adapter layer's searches find.

#include "adapters/FamilySimulator.h"
#include "device/tree/TreeFixture.h"
#include "support/WaitUntil.h"
#include "widgets/SortListCtrl.h"
#include "wizard/SetupWizardSearchDev.h"

#include <QComboBox>
#include <QPushButton>

#include <memory>

class SearchPageFixture : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    sim = std::make_unique<FamilySimulator>();
    page = std::make_unique<CSetupWizardSearchDev>();
    page->show();
  }
  void TearDown() override {
    page.reset();
    sim.reset();
    TreeFixture::TearDown();
  }

  // The texts of one column, row by row.
  QStringList Column(int column) const {
    QStringList out;
    for (int row = 0; row < page->ResultList()->GetItemCount(); ++row)
      out << page->ResultList()->GetItemText(row, column);
    return out;
  }
  int RowOf(const QString& kind) const { return Column(1).indexOf(kind); }
  QPushButton* Button(int id) const { return page->findChild<QPushButton*>(QString::number(id)); }

  std::unique_ptr<FamilySimulator> sim;
  std::unique_ptr<CSetupWizardSearchDev> page;
};
