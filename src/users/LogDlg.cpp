/*
 * Lets the operator search the stored logs and lists the matching rows. Both a click on the search
 * button and a double click on a category end in RunQuery, which turns the category code and the
 * current filter values into statements and appends what each one returns. The button needs a
 * category chosen beforehand, which a click in the tree leaves in m_remembered; a double click
 * brings its own. Showing the window renews the time span, the camera choice and the enabled
 * state, and hiding it drops the results and the remembered category.
 */
#include "users/LogDlg.h"

#include "device/DeviceCache.h"
#include "device/DeviceTypes.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/WidgetHelpers.h"
#include "platform/Clock.h"
#include "users/UserStore.h"
#include "widgets/ColorStatic.h"
#include "widgets/FramedDialog.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinPalette.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <limits>
#include <set>

namespace {

// Each tree item carries its category code under this role; the searches read the code back from
// here and not from the translated text.
constexpr int kCodeRole = Qt::UserRole;
// Height kept for the filters above the tree and the list. The filter box starts at 10 and is kTop
// - 20 = 105 high, so it ends at 115 and leaves a gap of 10.
constexpr int kTop = 125;
constexpr int kTreeWidth = 250;
// The same layout the log writer stores. The bounds are compared with the stored times as text,
// which works because the fields run from year to second with fixed widths; another layout here
// would break the search.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString TimeText(const QDateEdit* date, const QTimeEdit* time) {
  return QDateTime(date->date(), time->time()).toString(kTimeFormat);
}

} // namespace

TLogDlg::TLogDlg(QWidget* parent, bool asPage)
    : QDialog(parent), m_tree(CreateControl<QTreeWidget>(this, 1320)),
      m_list(CreateControl<QTreeWidget>(this, 1321)),
      m_startDate(CreateControl<QDateEdit>(this, 1316)),
      m_startTime(CreateControl<QTimeEdit>(this, 1317)),
      m_endDate(CreateControl<QDateEdit>(this, 1224)),
      m_endTime(CreateControl<QTimeEdit>(this, 1225)),
      m_hosts(CreateControl<QComboBox>(this, 16364)),
      m_search(CreateControl<QPushButton>(this, 1077)),
      m_close(CreateControl<QPushButton>(this, 1581)) {
  setObjectName(QStringLiteral("TLogDlg"));
  // A QDialog is a top-level window even with a parent; plain widget flags let it be embedded in
  // the surrounding window.
  if (asPage)
    setWindowFlags(Qt::Widget);
  setWindowTitle(GetLanText(10999));

  m_close->setIcon(QIcon(Skin::MainPath(QStringLiteral("close.png"))));
  m_close->hide();
  connect(m_close, &QPushButton::clicked, this, &TLogDlg::reject);
  m_search->setText(GetLanText(11021));
  // Keeps Enter in one of the pickers from pressing the search button, as a dialog does with its
  // auto-default buttons.
  m_search->setAutoDefault(false);
  connect(m_search, &QPushButton::clicked, this, [this] { OnSearch(); });
  for (QDateEdit* date : {m_startDate, m_endDate}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  for (QTimeEdit* time : {m_startTime, m_endTime})
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));

  auto* filters = new QWidget(this);
  filters->setObjectName(QStringLiteral("filters"));
  // Adding a control to this grid makes it a child of the filter box, so the box's geometry moves
  // them all together. The tree and the list stay outside and are placed by resizeEvent.
  auto* grid = new QGridLayout(filters);
  grid->addWidget(MakeLabel(this, 1323, 10220), 0, 0);
  grid->addWidget(m_startDate, 0, 1);
  grid->addWidget(m_startTime, 0, 2);
  grid->addWidget(MakeLabel(this, 16110, 11156), 0, 3);
  grid->addWidget(m_hosts, 0, 4);
  grid->addWidget(MakeLabel(this, 1324, 10221), 1, 0);
  grid->addWidget(m_endDate, 1, 1);
  grid->addWidget(m_endTime, 1, 2);
  grid->addWidget(m_search, 1, 4, Qt::AlignRight);
  grid->setColumnStretch(5, 1);
  filters->setGeometry(0, 10, 760, kTop - 20);

  InsertListColumns(GetLanText(10019), m_list);
  // The language's widths, widened where a title would be cut.
  FitColumnsToHeadings(m_list, std::numeric_limits<int>::max());
  m_list->setRootIsDecorated(false);
  m_list->setAllColumnsShowFocus(true);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  QPalette rows = m_list->palette();
  rows.setColor(QPalette::Text, QColor(SkinPalette::Accent));
  m_list->setPalette(rows);
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  // A single click only remembers the category for the search button; it runs no query.
  connect(m_tree, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { m_remembered = item; });
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { OnTreeDoubleClick(item); });

  ResetRange();
  BuildTree();
  FillHosts();
  resize(1000, 620);
}

int TLogDlg::RunFramed(QWidget* parent) {
  CFramedDialog dialog(parent);
  dialog.setWindowTitle(GetLanText(10999));
  dialog.SetContent(new TLogDlg(nullptr, true));
  if (parent)
    dialog.CentreOver(parent->window());
  return dialog.exec();
}

// A category named longer than the tree is wide still reads whole in its tip.
void TLogDlg::BuildTree() {
  // Stores the code and copies the text to the tip, then hands the item back so that it can serve
  // as the parent of the next level.
  const auto add = [](QTreeWidgetItem* item, int code) {
    item->setData(0, kCodeRole, code);
    item->setToolTip(0, item->text(0));
    return item;
  };
  QTreeWidgetItem* root = add(new QTreeWidgetItem(m_tree, {GetLanText(11022)}), kAllLogCategories);
  for (const LogCategory& category : LogCategories()) {
    QTreeWidgetItem* item = add(new QTreeWidgetItem(root, {category.text}), category.code);
    for (const LogCategory& child : category.children)
      add(new QTreeWidgetItem(item, {child.text}), child.code);
  }
  m_tree->expandAll();
}

// As wide as its longest category, from the width it always had up to a third of the page.
int TLogDlg::TreeWidth() const {
  // Room added to the bare text width, since horizontalAdvance measures the glyphs alone.
  constexpr int kTextMargins = 12;
  const QFontMetrics metrics(m_tree->font());
  int widest = 0;
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
    // Counts the indentation steps in front of the text: the root has 1, a category 2, its child
    // 3. With an indentation of 20 a child's text would thus start at 60.
    int depth = 1; // the root's own expand button
    for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
      ++depth;
    widest = std::max(widest, depth * m_tree->indentation() +
                                  metrics.horizontalAdvance((*it)->text(0)) + kTextMargins);
  }
  const int wanted =
      widest + 2 * m_tree->frameWidth() + m_tree->verticalScrollBar()->sizeHint().width();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. A page 1000 wide lets the tree grow to 333; at 600 a third is 200, so both bounds
  // are 250.
  return std::clamp(wanted, kTreeWidth, std::max(kTreeWidth, width() / 3));
}

// Assignments are access rights: a user who is not an administrator chooses only among the
// cameras of the devices assigned to them, and a user without the log right among none.
void TLogDlg::FillHosts() {
  m_hosts->clear();
  // The entry for every host always comes first. Range relies on that and reads a host only from
  // an index above 0.
  m_hosts->addItem(GetLanText(11155));
  m_hosts->setCurrentIndex(0);
  TDeviceCache* cache = GetDeviceCache();
  TDeviceCache::DeviceList cameras;
  if (!TreeContext().HasRight(kRightLogQuery) || !cache || !cache->GetCameras(cameras))
    return;
  const UserActor actor = CurrentActor();
  // Stays empty for an administrator, whose cameras are added below without looking at it.
  std::set<int> assigned;
  if (!actor.IsAdministrator())
    for (const AssignmentRow& row : ReadAssignments(actor.userId))
      if (IsAssignedDeviceType(row.DevType))
        assigned.insert(row.DevID);
  for (const CDeviceBase* camera : cameras) {
    // Assignments name devices, not channels, so a camera is looked up by its parent's id; an
    // entry that is itself the device is looked up by its own.
    const int device = camera->IsCamera() ? int(camera->GetParentDevID()) : int(camera->GetDevID());
    if (actor.IsAdministrator() || assigned.count(device)) {
      // HostFilterOf takes the text in the last brackets back out of this entry, so a change to
      // the pattern must be made there as well.
      m_hosts->addItem(QStringLiteral("%1(%2_%3)")
                           .arg(camera->GetDeviceName(), camera->GetHostName())
                           .arg(camera->GetRTSPPort()));
      DebugTrace(u"TLogDlg: host %s\n", m_hosts->itemText(m_hosts->count() - 1));
    }
  }
}

// Date and time sit in separate pickers, so each bound is split in two here and joined again by
// TimeText.
void TLogDlg::SetRange(const QDateTime& start, const QDateTime& end) {
  m_startDate->setDate(start.date());
  m_startTime->setTime(start.time());
  m_endDate->setDate(end.date());
  m_endTime->setTime(end.time());
}

// Sets the last hour. The subtraction is done on the full date and time, so at 00:30 the start
// becomes 23:30 of the day before.
void TLogDlg::ResetRange() {
  const QDateTime now = Clock::instance().now();
  SetRange(now.addSecs(-3600), now);
}

// Checked at each search although showEvent disables the controls, because the search methods are
// public and the right may change while the window is open.
bool TLogDlg::MayQuery() {
  if (TreeContext().HasRight(kRightLogQuery))
    return true;
  ShowNoRight(this);
  return false;
}

// Reads the pickers and the user afresh for each search. The host stays empty, meaning no filter,
// while the first entry is chosen.
LogQueryRange TLogDlg::Range() const {
  LogQueryRange range;
  range.administrator = CurrentActor().IsAdministrator();
  range.userId = CurrentActor().userId;
  range.start = TimeText(m_startDate, m_startTime);
  range.end = TimeText(m_endDate, m_endTime);
  if (m_hosts->currentIndex() > 0)
    range.host = HostFilterOf(m_hosts->currentText());
  return range;
}

void TLogDlg::OnSearch() {
  if (!MayQuery())
    return;
  // Empty until a category is clicked, and again after the window was hidden.
  if (!m_remembered) {
    ShowTextBox(11034, 10292, 0, this);
    return;
  }
  const LogQueryRange range = Range();
  // Text comparison gives the order in time here, since both texts have the same fixed layout.
  if (range.start > range.end) {
    ShowTextBox(11033, 10292, 0, this);
    return;
  }
  // RunQuery appends, so the rows of the previous search are removed by its callers.
  m_list->clear();
  RunQuery(m_remembered->data(0, kCodeRole).toInt());
}

void TLogDlg::OnTreeDoubleClick(QTreeWidgetItem* item) {
  // Remembered before the checks, so that the search button repeats this category later.
  m_remembered = item;
  if (!item) {
    ShowTextBox(11034, 10292, 0, this);
    return;
  }
  if (!MayQuery())
    return;
  m_list->clear();
  RunQuery(item->data(0, kCodeRole).toInt());
}

// Every log the category names is searched; only when all of them are empty is that said.
void TLogDlg::RunQuery(int code) {
  const LogQueryRange range = Range();
  // Set by any statement that returned rows. The root runs three of them, and one empty log among
  // them must not bring up the message.
  bool found = false;
  for (const LogStatement& statement : LogStatementsOf(code, range)) {
    std::vector<LogRow> rows;
    if (ReadLogRows(statement, rows))
      found = true;
    AppendRows(rows);
  }
  if (!found)
    ShowTextBox(10871, 10292, 0, this);
}

void TLogDlg::AppendRows(const std::vector<LogRow>& rows) {
  for (const LogRow& row : rows) {
    // The number is taken from the rows already listed, so it runs on across statements: after 40
    // rows of the first, the second starts at 41.
    auto* item = new QTreeWidgetItem(m_list, {QString::number(m_list->topLevelItemCount() + 1),
                                              row.time, row.user, row.category, row.detail});
    // The category and the detail may be longer than their columns.
    for (int column : {3, 4})
      item->setToolTip(column, item->text(column));
  }
}

// Renewed at each showing, since the time has moved on and the user's rights, the assignments or
// the cameras may have changed since the last one.
void TLogDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ResetRange();
  FillHosts();
  const bool allowed = TreeContext().HasRight(kRightLogQuery);
  m_tree->setEnabled(allowed);
  m_search->setEnabled(allowed);
  m_hosts->setEnabled(allowed);
}

void TLogDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  m_list->clear();
  // The item itself stays in the tree, which owns it; only the choice is forgotten.
  m_remembered = nullptr;
}

// The tree's width is worked out first because the list takes the rest after a gap of 5: on a page
// 1000 wide with a tree of 250, the list starts at 255 and is 745 wide.
void TLogDlg::resizeEvent(QResizeEvent*) {
  const QRect area = rect();
  const int treeWidth = TreeWidth();
  m_tree->setGeometry(area.left(), kTop, treeWidth, area.bottom() - kTop);
  m_list->setGeometry(area.left() + treeWidth + 5, kTop, area.width() - treeWidth - 5,
                      area.bottom() - kTop);
}

// The page's own skin, as on the settings pages around it, not the colour of the window it
// stands in.
void TLogDlg::paintEvent(QPaintEvent*) { PaintSetupBackground(this); }
