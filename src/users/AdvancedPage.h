#pragma once
// A page of the advanced settings dialog. The pages come from later subsystems (the servers), so
// the dialog knows them only by this interface, and the program registers their makers.

#include <QWidget>

#include <functional>

class CAdvancedPage : public QWidget {
public:
  explicit CAdvancedPage(QWidget* parent = nullptr) : QWidget(parent) {}
  // 1 when the page's values are applied (or unchanged), 0 when they are refused or could not be
  // applied; the page then keeps its error text.
  virtual int SaveConfig() = 0;
  // The error text in the system's message box, caption 10122.
  virtual void ShowError() = 0;
};

using AdvancedPageMaker = std::function<CAdvancedPage*(QWidget* parent)>;

// The makers of the file-server and HTTP-server pages; an empty maker leaves its page out.
struct AdvancedPageMakers {
  AdvancedPageMaker fileServer;
  AdvancedPageMaker httpServer;
};
void RegisterAdvancedPages(AdvancedPageMakers makers);
const AdvancedPageMakers& RegisteredAdvancedPages();
