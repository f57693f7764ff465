/*
 * Runs a panel of four pages with one selected at a time. The constructor builds the buttons and
 * pages, and clicks go to OnButton, which changes m_tab or m_bFolded and lets ApplyTab bring pages
 * and buttons into line. Tab indexes tie it together: kTabIds, m_tabs and Page must keep the same
 * order. WindowProc forwards a change of the selected window to the preset, cruise and colour
 * pages.
 */
#include "liveview/LeftBottomViewDlg.h"

#include "device/ObjectRegistry.h"
#include "foundation/LanTable.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include <QPainter>

namespace {

const QString kSkinFile = QStringLiteral("leftbottom_config.ini");

struct TAB_FACE {
  int id;
  const char* image;
  const char* key;
  int tip;
};
// The constructor files each button by its ID, so these IDs must match kFoldId and kTabIds. A tab
// without a row here would leave a null entry in m_tabs, which ApplyTab dereferences.
constexpr TAB_FACE kFaces[] = {{1018, "show.png", "BTN_HIDE", 11210},
                               {16164, "ptz.png", "BTN_PTZ", 10091},
                               {16165, "Porset.png", "BTN_PORSET", 10092},
                               {16212, "Curise.png", "BTN_CRUISE", 10093},
                               {1710, "Color.png", "BTN_COLOR", 11010}};

} // namespace

CLeftBottomViewDlg::CLeftBottomViewDlg(QWidget* parent)
    : QWidget(parent), m_ptz(this), m_preset(this), m_color(this), m_cruise(this) {
  setObjectName(QStringLiteral("CLeftBottomViewDlg"));
  for (const TAB_FACE& f : kFaces) {
    auto* button = new CPngButton(this);
    button->setObjectName(QLatin1String(f.key));
    button->SetImage(Skin::MainPath(QLatin1String(f.image)), FALSE);
    button->SetToolTipText(GetLanText(f.tip));
    ApplyControlRect(button,
                     ReadControlRect(kSkinFile, QLatin1String(f.key), LayoutMode::Absolute));
    const int id = f.id;
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
    if (id == kFoldId)
      m_fold = button;
    for (size_t t = 0; t < kTabIds.size(); ++t)
      if (kTabIds[t] == id)
        m_tabs[t] = button;
  }
  m_ptz.Create(this, TPtzControlDlg::IDD);
  m_preset.OnInitDialog();
  m_cruise.OnInitDialog();
  // m_ptz is declared before m_preset and so is destroyed after it, which keeps this callback
  // valid for the preset page's whole life.
  m_preset.SpeedSource = [this] { return m_ptz.Speed(); };
  for (int t = 0; t < 4; ++t)
    Page(t)->hide();
  m_tabs[0]->SetChecked(TRUE);
  RegisterLeftBottomView(this);
}

CLeftBottomViewDlg::~CLeftBottomViewDlg() {
  DetachMessages();
  // Clears the registration only if it still points here, so a panel registered later is not
  // dropped.
  if (GetLeftBottomView() == this)
    RegisterLeftBottomView(nullptr);
}

// The index follows the tab order, not the member order: cruise is 2 and colour is 3, although
// m_color is declared before m_cruise.
QWidget* CLeftBottomViewDlg::Page(int tab) const {
  switch (tab) {
  case 0: return const_cast<TPtzControlDlg*>(&m_ptz);
  case 1: return const_cast<CPresetDlg*>(&m_preset);
  case 2: return const_cast<CCruiseDlg*>(&m_cruise);
  case 3: return const_cast<CVideoSetDlg*>(&m_color);
  default: return nullptr;
  }
}

CPngButton* CLeftBottomViewDlg::Button(int id) const {
  if (id == kFoldId)
    return m_fold;
  for (size_t t = 0; t < kTabIds.size(); ++t)
    if (kTabIds[t] == id)
      return m_tabs[t];
  return nullptr;
}

void CLeftBottomViewDlg::OnButton(int id) {
  if (id == kFoldId) {
    m_bFolded = !m_bFolded;
    // The parent gets the new state, after the flip, and before the tab is applied again.
    if (FoldParent)
      FoldParent(m_bFolded);
    m_fold->SetImage(
        Skin::MainPath(m_bFolded ? QStringLiteral("show.png") : QStringLiteral("hide.png")), FALSE);
    return ApplyTab();
  }
  for (int t = 0; t < 4; ++t)
    if (kTabIds[size_t(t)] == id) {
      m_tab = t;
      // While folded, a click only records the tab; unfolding calls ApplyTab, which then shows it.
      if (!m_bFolded)
        ApplyTab();
    }
}

void CLeftBottomViewDlg::ApplyTab() {
  for (int t = 0; t < 4; ++t) {
    Page(t)->setVisible(t == m_tab);
    // Sets every button, not just the clicked one, so exactly one stays checked even when the
    // current tab is clicked again.
    m_tabs[size_t(t)]->SetChecked(t == m_tab);
  }
  // Cruise data is loaded each time this tab is applied, not once at start.
  if (m_tab == 2)
    m_cruise.LoadCruiseInfo();
}

void CLeftBottomViewDlg::resizeEvent(QResizeEvent*) {
  // Pages keep their last geometry while the panel is folded to its strip.
  if (m_bFolded)
    return;
  // A panel shorter than the button row gets pages of height 0: a height of 20 would otherwise
  // give -15.
  const QRect area(0, kPageTop, width(), std::max(0, height() - kPageTop));
  for (int t = 0; t < 4; ++t)
    Page(t)->setGeometry(area);
}

void CLeftBottomViewDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), height() - 2), QColor(200, 200, 200));
}

LRESULT CLeftBottomViewDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SELECTED_WND_CHANGED) {
    m_preset.WindowProc(message, wParam, lParam);
    m_cruise.WindowProc(message, wParam, lParam);
    m_color.WindowProc(message, wParam, lParam);
  }
  return 0;
}

int CurrentPtzSpeed() {
  CLeftBottomViewDlg* panel = GetLeftBottomView();
  return panel ? panel->PtzPage().Speed() : TPtzControlDlg::kStartSpeed;
}
