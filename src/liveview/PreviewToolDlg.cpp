/*
 * Runs a strip of image buttons whose sets are swapped by page. The constructor creates the
 * buttons hidden, OnInitDialog gives them their images and texts, and ShowPage decides which are
 * visible. Clicks meet in OnButton, which sends layout buttons to the main window, runs the live
 * commands directly and passes the tabs to ShowManagementPage. The tables tie each id to its
 * object name, and ApplyLayout uses that name to look up the button's place.
 */
#include "liveview/PreviewToolDlg.h"

#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "liveview/LiveBarCommands.h"
#include "liveview/LiveBarRules.h"
#include "liveview/LiveViewContext.h"
#include "liveview/LiveViewMessages.h"
#include "liveview/VideoMngDlg.h"
#include "platform/WindowMessages.h"
#include "widgets/ColorRef.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinPalette.h"
#include "widgets/WindowHelpers.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

using T = TPreviewToolDlg;

enum class Set { Live, ConfigTabs, DeviceTabs };

// One button of the strip. The key becomes the object name, so changing it also changes which
// layout entry places the button.
struct TOOL_BUTTON {
  int id;
  const char* image;
  const char* key;
  int text; // tip and caption; 0 none
  Set set;
};
constexpr TOOL_BUTTON kButtons[] = {
    {T::IDC_CONNECT, "connect.png", "BTN_CONNECT", 11198, Set::Live},
    {T::IDC_DISCONNECT, "Disconnect.png", "BTN_DISCONNECT", 11199, Set::Live},
    {T::IDC_DISCONNECT_ALL, "Dis_All.png", "BTN_DISCONNECT_ALL", 11200, Set::Live},
    {T::IDC_LINE, "TitleLine.png", "BTN_LINE", 0, Set::Live},
    {T::IDC_FULL_WINDOW, "Fullscreen.png", "BTN_FULL_WINDOW", 10087, Set::Live},
    {T::IDC_SEQUENCE, "Sequence.png", "BTN_SEQUENCE", 11201, Set::Live},
    {T::IDC_MULTI_MONITOR, "MultiMonitor.png", "BTN_MULTI_MONITOR", 11202, Set::Live},
    {T::IDC_GROUP_TALK, "GroupTalk.png", "BTN_GROUP_TALK", 11203, Set::Live},
    {T::IDC_DEVICE, "device.png", "BTN_DEVICE", 10761, Set::DeviceTabs},
    {T::IDC_ALARMLINK, "alarmlink.png", "BTN_ALARMLINK", 10994, Set::DeviceTabs},
    {T::IDC_GROUP, "groupmanage.png", "BTN_GROUP", 10764, Set::ConfigTabs},
    {T::IDC_OPTION, "option.png", "BTN_OPTION", 11015, Set::ConfigTabs},
    {T::IDC_RECORD, "recordmanage.png", "BTN_RECORD", 10464, Set::ConfigTabs},
    {T::IDC_USER, "usermanage.png", "BTN_USER", 10995, Set::ConfigTabs},
    {T::IDC_LOG, "log.png", "BTN_LOG", 10999, Set::ConfigTabs},
};

// The buttons whose marks one press clears: the configuration tabs, the marking layouts, full
// screen, multi-monitor and group talk.
bool InMarkedGroup(int id) {
  // Layout buttons carry their own flag, so only those with marks set join the group.
  if (const LAYOUT_BUTTON* layout = LayoutButtonOf(id))
    return layout->marks;
  switch (id) {
  case T::IDC_GROUP:
  case T::IDC_RECORD:
  case T::IDC_OPTION:
  case T::IDC_USER:
  case T::IDC_LOG:
  case T::IDC_FULL_WINDOW:
  case T::IDC_MULTI_MONITOR:
  case T::IDC_GROUP_TALK: return true;
  // The device and alarm link tabs are left out because OnButton switches that pair by itself; the
  // sequence button is left out because its mark follows the result of ToggleSequence.
  default: return false;
  }
}

// The management page of a configuration tab.
int ManagementPageOf(int id) {
  switch (id) {
  case T::IDC_DEVICE: return 0;
  case T::IDC_ALARMLINK: return 1;
  case T::IDC_GROUP: return 2;
  case T::IDC_OPTION: return 3;
  case T::IDC_RECORD: return 4;
  case T::IDC_USER: return 5;
  case T::IDC_LOG: return 6;
  default: return -1;
  }
}

// The layout buttons are not in kButtons, so the fallback is what puts them into the live set.
Set SetOf(int id) {
  for (const TOOL_BUTTON& b : kButtons)
    if (b.id == id)
      return b.set;
  return Set::Live;
}

} // namespace

TPreviewToolDlg::TPreviewToolDlg(QWidget* parent)
    : QWidget(parent), m_background(Skin::MainPath(QStringLiteral("PreviewTool.png"))) {
  setObjectName(QStringLiteral("TPreviewToolDlg"));
  // Qt does not clear the background for this widget, so paintEvent has to cover the whole area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  const auto add = [this](int id, const char* key) {
    auto* button = new CPngButton(this);
    button->setObjectName(QLatin1String(key));
    button->hide();
    // The id is captured by value, which lets one handler serve all the buttons.
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
    m_buttons[id] = button;
  };
  for (const TOOL_BUTTON& b : kButtons)
    add(b.id, b.key);
  for (const LAYOUT_BUTTON& b : kLayoutButtons)
    add(b.id, b.key);
}

void TPreviewToolDlg::OnInitDialog() {
  const auto face = [this](int id, const char* image, int tip, int caption) {
    // at() throws for an unknown id, so the constructor must have added every button of both
    // tables first.
    CPngButton* button = m_buttons.at(id);
    button->SetImage(Skin::MainPath(QLatin1String(image)), FALSE);
    if (tip)
      button->SetToolTipText(GetLanText(tip));
    if (caption)
      // Centred under the picture: shifted 10 to the right, as once drawn, the captions of the
      // 80 pixel buttons lose their last letters.
      button->SetCaption(0, 18, 0, GetLanText(caption), QColorToColorRef(QColor(SkinPalette::Text)),
                         15, 0);
  };
  for (const TOOL_BUTTON& b : kButtons)
    face(b.id, b.image, b.text, b.text);
  // The layout buttons show their window count in the image; "N windows" is their tip only, as
  // it cannot fit their width.
  for (const LAYOUT_BUTTON& b : kLayoutButtons)
    face(b.id, b.image, b.text, 0);
  m_buttons.at(IDC_LINE)->setEnabled(false);
  // Set only now, so that resizes during creation place nothing; the call below makes the first
  // layout.
  m_initialised = true;
  ApplyLayout();
  ShowPage(m_nPage);
}

CPngButton* TPreviewToolDlg::Button(int id) const {
  const auto found = m_buttons.find(id);
  return found == m_buttons.end() ? nullptr : found->second;
}

void TPreviewToolDlg::ShowPage(int page) {
  // Everything is hidden before the new set appears, so buttons of two sets are not on view
  // together.
  for (auto& [id, button] : m_buttons)
    button->hide();
  const ToolSet shown = ToolSetOfPage(page);
  for (auto& [id, button] : m_buttons) {
    const Set set = SetOf(id);
    const bool visible = (shown == ToolSet::Live && set == Set::Live) ||
                         (shown == ToolSet::ConfigTabs && set == Set::ConfigTabs) ||
                         (shown == ToolSet::DeviceTabs && set == Set::DeviceTabs);
    button->setVisible(visible);
  }
  m_nPage = page;
  update();
  TraceControlPlaces(this, QStringLiteral("TPreviewToolDlg"));
}

// Clears the marks of the group only; a mark on the device tabs or the sequence button survives.
void TPreviewToolDlg::ClearMarks() {
  for (auto& [id, button] : m_buttons)
    if (InMarkedGroup(id))
      button->SetChecked(FALSE);
  update();
}

void TPreviewToolDlg::Mark(int id) {
  if (CPngButton* button = Button(id))
    button->SetChecked(TRUE);
}

void TPreviewToolDlg::OnButton(int id) {
  if (const LAYOUT_BUTTON* layout = LayoutButtonOf(id)) {
    // In group cycle mode a layout press is dropped before any mark changes, so the marks keep
    // showing the earlier state.
    if (PreviewMode() == kPreviewGroupCycle)
      return;
    // A layout without the marks flag still changes the split, but leaves the current marks as
    // they are.
    if (layout->marks) {
      ClearMarks();
      Mark(id);
    }
    PostMessage(GetMainWindow(), WM_SET_SPLIT_MODE, WPARAM(layout->windows), 0);
    return;
  }
  switch (id) {
  case IDC_CONNECT: ConnectObject(MainTreeSelection()); return;
  case IDC_DISCONNECT: DisconnectObject(MainTreeSelection()); return;
  case IDC_DISCONNECT_ALL: CloseAllPreviewWnds(); return;
  case IDC_FULL_WINDOW:
    ClearMarks();
    Mark(id);
    // The toggle is a callback that may be unset, so it is tested before the call.
    if (const auto& toggle = LiveViewContext().ToggleFullScreen)
      toggle();
    return;
  case IDC_SEQUENCE: {
    ClearMarks();
    const int mark = ToggleSequence();
    // Only 0 and 1 are mark states; for other results the button keeps the mark it had.
    if (mark == 0 || mark == 1)
      Button(id)->SetChecked(mark);
    if (mark != 2)
      update();
    return;
  }
  case IDC_MULTI_MONITOR:
  case IDC_GROUP_TALK:
    ClearMarks();
    Mark(id);
    return;
  default: break;
  }
  const int page = ManagementPageOf(id);
  // Ids that are no tab, such as the line, end here with page -1.
  if (page < 0 || !parentWidget())
    return;
  // The page is asked for before any mark changes, so a refusal leaves the strip as it was.
  // Without a callback only the marks change.
  if (ShowManagementPage && !ShowManagementPage(page))
    return;
  // These two tabs exclude each other: a press on one clears the other and leaves the marks of the
  // configuration tabs alone.
  if (id == IDC_DEVICE || id == IDC_ALARMLINK) {
    Button(id == IDC_DEVICE ? IDC_ALARMLINK : IDC_DEVICE)->SetChecked(FALSE);
    Mark(id);
    update();
    return;
  }
  ClearMarks();
  Mark(id);
}

void TPreviewToolDlg::ApplyLayout() {
  // The language is read once, so all buttons are placed for the same one even if it changes
  // meanwhile.
  const int language = LiveViewContext().LanguageIndex.load();
  for (auto& [id, button] : m_buttons)
    ApplyControlRect(button, ReadPreviewToolRect(button->objectName(), language, size()));
}

void TPreviewToolDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Without the skin image a plain fill takes its place, as the area would otherwise stay
  // unpainted.
  if (m_background.isNull())
    painter.fillRect(rect(), QColor(24, 32, 46));
  else
    painter.drawImage(rect(), m_background);
}

void TPreviewToolDlg::resizeEvent(QResizeEvent*) {
  // Before OnInitDialog there is nothing to place; it calls ApplyLayout itself.
  if (m_initialised)
    ApplyLayout();
}

// Returning without ignore() leaves the event accepted, so Escape and Enter end here and do not
// reach the parent.
void TPreviewToolDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return;
  QWidget::keyPressEvent(event);
}
