/*
 * Searches recordings, lists them, plays a chosen one and exports to AVI. Search turns the fields
 * into a request; OnFound collects the files under m_foundLock, and the end message leads to
 * OnSearchEnd, where a worker filters and sorts them before ShowItems fills the table. OpenRow
 * hands a path to the player, whose callbacks update picture, slider and status. Exports wait in a
 * queue and run one at a time on their own thread. Both workers bring their results back through
 * queued calls, and counters tell outdated results from current ones.
 */
#include "events/PlayBackOcx.h"

#include "device/DeviceCache.h"
#include "device/DeviceRemoval.h"
#include "device/DeviceTypes.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "events/DiskRules.h"
#include "events/DiskServer.h"
#include "events/PlaybackVideoArea.h"
#include "events/RecordExport.h"
#include "events/RecordingListModel.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "platform/Folders.h"
#include "platform/Thread.h"
#include "widgets/DialogLook.h"
#include "widgets/SkinPalette.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>

#include <tuple>

namespace {

// Texts of the page.
enum : int {
  kTextDevice = 10918,
  kTextChannel = 10388,
  kTextAll = 10467,
  kTextSearch = 11021,
  kTextStop = 10340,
  kTextKind = 12700,
  kTextNormal = 12701,
  kTextAlarm = 12702,
  kTextDay = 12703,
  kTextFrom = 12704,
  kTextTo = 12705,
  // One text that holds the headers and the widths of the list's columns; BuildWidgets takes it
  // apart.
  kTextColumns = 12706,
  kTextPlay = 12707,
  kTextPause = 12708,
  kTextBack = 12709,
  kTextForward = 12710,
  kTextExportFile = 12711,
  kTextExportRange = 12712,
  kTextFound = 12713,
  kTextEnded = 12714,
  kTextDamaged = 12715,
  kTextExported = 12716,
  kTextExportFailed = 12717,
  kTextSearching = 12718,
  kTextExporting = 12719,
  kTextNoRecording = 12720,
  kTextExportsWaiting = 12721,
  kTextUndecodable = 12722,
  kTextStillRecording = 12723,
  kTextSearchRangeFirst = 12724,
};

// A click on the slider's track takes the handle there, as a position bar does.
class PositionSliderStyle : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // Only this hint is answered here; the other hints go on to the proxied style.
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
      return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

} // namespace

CPlayBackOcx::CPlayBackOcx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PlayBackocx"));
  FillBackground(this, SkinPalette::WindowDeep);
  BuildWidgets();
  // Until the first Prepare there is no device list to refresh, so removals before it are passed
  // over.
  ListenToDeviceRemoval(this, [this](const REMOVED_OBJECTS&) {
    if (m_prepares > 0)
      LoadVisibleDevices();
  });
  // Created after BuildWidgets, because the callbacks write to the picture, slider and labels.
  m_player = new RecordPlayer(this);
  m_player->OnFrame = [this](const PlayerFrame& frame) { OnFrame(frame); };
  m_player->OnState = [this](RecordPlayer::State state, const QString& note) {
    OnState(state, note);
  };
}

CPlayBackOcx::~CPlayBackOcx() {
  // Message delivery ends first, so a late search end cannot start new work on a panel being torn
  // down. The list and export workers hold this pointer and are waited for below. A running export
  // is therefore finished, while queued ones are dropped.
  DetachMessages();
  delete m_player; // its worker ends before the panel's members go
  m_player = nullptr;
  m_searcher.reset();
  if (m_listThread.joinable())
    m_listThread.join();
  if (m_exportThread.joinable())
    m_exportThread.join();
}

void CPlayBackOcx::BuildWidgets() {
  auto button = [this](int text, const char* name) {
    auto* b = new QPushButton(GetLanText(text), this);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  m_device = new QComboBox(this);
  m_device->setObjectName(QStringLiteral("PlaybackDevice"));
  m_channel = new QSpinBox(this);
  m_channel->setObjectName(QStringLiteral("PlaybackChannel"));
  // At its minimum, 0, the box shows the special text for all channels; Search passes that 0 on as
  // the channel.
  m_channel->setRange(0, 32);
  m_channel->setSpecialValueText(GetLanText(kTextAll));
  m_kind = new QComboBox(this);
  m_kind->setObjectName(QStringLiteral("PlaybackKind"));
  // The item data, 1 or 2, is what Search sends as the kind.
  m_kind->addItem(GetLanText(kTextNormal), 1);
  m_kind->addItem(GetLanText(kTextAlarm), 2);
  m_day = new QDateEdit(Clock::instance().now().date(), this);
  m_day->setObjectName(QStringLiteral("PlaybackDay"));
  m_day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  m_day->setCalendarPopup(true);
  m_from = new QTimeEdit(QTime(0, 0), this);
  m_from->setObjectName(QStringLiteral("PlaybackFrom"));
  m_from->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  m_to = new QTimeEdit(QTime(23, 59, 59), this);
  m_to->setObjectName(QStringLiteral("PlaybackTo"));
  m_to->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  m_search = button(kTextSearch, "PlaybackSearch");

  // The order here is the order of the rows from top to bottom, as Layout places them by index.
  const std::pair<int, QWidget*> rows[] = {{kTextDevice, m_device}, {kTextChannel, m_channel},
                                           {kTextKind, m_kind},     {kTextDay, m_day},
                                           {kTextFrom, m_from},     {kTextTo, m_to}};
  for (const auto& [text, field] : rows) {
    auto* label = new QLabel(GetLanText(text), this);
    label->setStyleSheet(QStringLiteral("color: white"));
    m_rows.push_back({label, field});
  }

  // A table's rows are laid out in no time whatever their number; a tree lays out each row.
  m_list = new QTableView(this);
  m_list->setObjectName(QStringLiteral("PlaybackList"));
  // The table is the model's parent and deletes it.
  m_rowsModel = new RecordingListModel(m_list);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(false);
  m_list->setWordWrap(false);
  m_list->verticalHeader()->hide();
  // With a fixed height the view need not measure the contents of its rows.
  m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
  m_list->horizontalHeader()->setHighlightSections(false);
  m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_list->horizontalHeader()->setStretchLastSection(true);
  // "name,width;name,width;..."
  const QStringList columns = GetLanText(kTextColumns).split(u';');
  QStringList headers;
  for (const QString& column : columns)
    headers << column.section(u',', 0, 0);
  m_rowsModel->SetHeaders(headers);
  m_list->setModel(m_rowsModel);
  // Widths can be set only after setModel, because the view has no columns before. A part
  // "Device,120" gives the header "Device" and the width 120.
  for (int i = 0; i < columns.size(); ++i)
    m_list->setColumnWidth(i, columns[i].section(u',', 1, 1).toInt());
  m_exportFile = button(kTextExportFile, "PlaybackExportFile");
  m_exportRange = button(kTextExportRange, "PlaybackExportRange");

  m_video = new PlaybackVideoArea(this);
  m_slider = new QSlider(Qt::Horizontal, this);
  m_slider->setObjectName(QStringLiteral("PlaybackSlider"));
  // Stays empty until OnFrame knows how many frames the file has.
  m_slider->setRange(0, 0);
  auto* sliderStyle = new PositionSliderStyle;
  // A widget does not take ownership of a style set on it, so the slider is made its parent.
  sliderStyle->setParent(m_slider);
  m_slider->setStyle(sliderStyle);
  m_play = button(kTextPlay, "PlaybackPlay");
  m_pause = button(kTextPause, "PlaybackPause");
  m_stop = button(kTextStop, "PlaybackStop");
  m_back = button(kTextBack, "PlaybackBack");
  m_forward = button(kTextForward, "PlaybackForward");
  m_time = new QLabel(this);
  m_time->setObjectName(QStringLiteral("PlaybackTime"));
  m_time->setStyleSheet(QStringLiteral("color: white"));
  m_status = new QLabel(this);
  m_status->setObjectName(QStringLiteral("PlaybackStatus"));
  m_status->setStyleSheet(QStringLiteral("color: white"));
  m_status->setWordWrap(true);
  m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_statusArea = new QScrollArea(this);
  m_statusArea->setObjectName(QStringLiteral("PlaybackStatusArea"));
  m_statusArea->setFrameShape(QFrame::NoFrame);
  m_statusArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The label follows the width of the area and wraps its text, so long notes grow downwards and
  // scroll.
  m_statusArea->setWidgetResizable(true);
  m_statusArea->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                                             "{ background: transparent; }"));
  m_statusArea->setWidget(m_status);
  // The newest line is the one to read; the older ones stay above it.
  connect(m_statusArea->verticalScrollBar(), &QScrollBar::rangeChanged, m_statusArea,
          [bar = m_statusArea->verticalScrollBar()](int, int max) { bar->setValue(max); });

  connect(m_search, &QPushButton::clicked, this, [this] { Search(); });
  // activated comes only from the user's own choice, so refilling the box in LoadVisibleDevices
  // starts neither a login nor a search.
  connect(m_device, qOverload<int>(&QComboBox::activated), this, [this] { OnDeviceChosen(); });
  // A double click or a key can bring both signals for one row; OpenRow ignores the second, as the
  // row is already open.
  connect(m_list, &QTableView::activated, this,
          [this](const QModelIndex& index) { OpenRow(index.row()); });
  connect(m_list, &QTableView::clicked, this,
          [this](const QModelIndex& index) { OpenRow(index.row()); });
  connect(m_play, &QPushButton::clicked, this, [this] {
    // Play without an open row gets a note and does not reach the player.
    if (m_playing < 0)
      SetNote(GetLanText(kTextNoRecording));
    else
      m_player->Play();
  });
  connect(m_pause, &QPushButton::clicked, this, [this] { m_player->Pause(); });
  connect(m_stop, &QPushButton::clicked, this, [this] { m_player->Stop(); });
  connect(m_back, &QPushButton::clicked, this, [this] { m_player->Step(-1); });
  connect(m_forward, &QPushButton::clicked, this, [this] { m_player->Step(1); });
  // While this is set, OnFrame leaves the handle alone, so playback does not pull it from under
  // the mouse.
  connect(m_slider, &QSlider::sliderPressed, this, [this] { m_sliderHeld = true; });
  connect(m_slider, &QSlider::sliderReleased, this, [this] {
    m_sliderHeld = false;
    m_player->Seek(m_slider->value());
  });
  connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
    // Dragging is served by sliderMoved below. For the other actions the slider's value is not
    // updated yet when this signal comes, so the new place is read from sliderPosition.
    if (action != QAbstractSlider::SliderMove)
      m_player->Seek(m_slider->sliderPosition()); // a click beside the handle or a key
  });
  connect(m_slider, &QSlider::sliderMoved, this, [this](int value) { m_player->Seek(value); });
  connect(m_exportFile, &QPushButton::clicked, this, [this] { ExportFile(); });
  connect(m_exportRange, &QPushButton::clicked, this, [this] { ExportRange(); });
}

void CPlayBackOcx::resizeEvent(QResizeEvent*) { Layout(); }

void CPlayBackOcx::Layout() {
  using namespace PlaybackLayout;
  const int w = width();
  const int h = height();
  for (size_t r = 0; r < m_rows.size(); ++r) {
    const int y = kMargin + int(r) * kRowStep;
    m_rows[r].first->setGeometry(kMargin, y, kLabelWidth, kRowHeight);
    m_rows[r].second->setGeometry(kFieldLeft, y, kFieldWidth, kRowHeight);
  }
  m_search->setGeometry(PlaybackLayout::SearchButton());
  // The list takes the height left above the export buttons, with one margin under them and one
  // between them and the list.
  m_list->setGeometry(kMargin, kListTop, kLeftWidth, h - kListTop - kButtonHeight - 2 * kMargin);
  const int exportTop = h - kMargin - kButtonHeight;
  // Two halves and the margin between them fill the left width: with a width of 300 and a margin
  // of 8, each is 146 wide.
  const int half = (kLeftWidth - kMargin) / 2;
  m_exportFile->setGeometry(kMargin, exportTop, half, kButtonHeight);
  m_exportRange->setGeometry(2 * kMargin + half, exportTop, half, kButtonHeight);
  const int right = w - kMargin;
  m_video->setGeometry(PlaybackLayout::VideoArea(size()));
  m_slider->setGeometry(kRightLeft, ControlsTop(size()), RightWidth(size()), kSliderHeight);
  const int buttonsTop = ButtonsTop(size());
  const int controlWidth = ControlWidth(size());
  int x = kRightLeft;
  for (QPushButton* b : {m_play, m_pause, m_stop, m_back, m_forward}) {
    b->setGeometry(x, buttonsTop, controlWidth, kButtonHeight);
    x += controlWidth + 4;
  }
  // In a narrow panel the buttons may use up the row; the width is then 0 and not negative.
  m_time->setGeometry(x + 8, buttonsTop, std::max(0, right - x - 8), kButtonHeight);
  m_statusArea->setGeometry(kRightLeft, h - kMargin - kStatusHeight, RightWidth(size()),
                            kStatusHeight);
}

// There is one player, so the window number does not choose what stops; it is only kept beside the
// count of calls.
void CPlayBackOcx::StopPlay(long window) {
  ++m_stops;
  m_lastStopped = window;
  m_player->Stop();
}

void CPlayBackOcx::Prepare() {
  ++m_prepares;
  // Must come before Search, which reads the chosen device and the visible folders that this
  // fills.
  LoadVisibleDevices();
  Search();
}

void CPlayBackOcx::SetConnection(std::shared_ptr<db::Connection> connection) {
  m_connection = std::move(connection);
}

// Rebuilds the device choice from the device cache, limited to what the user may see. Without a
// connection the user counts as no administrator and has no assigned devices, so the choice holds
// only the entry for all.
void CPlayBackOcx::LoadVisibleDevices() {
  const std::shared_ptr<db::Connection> connection = m_connection ? m_connection : AppConnection();
  bool administrator = false;
  std::vector<int> assigned;
  if (connection) {
    db::Recordset user = connection->Query(
        QStringLiteral("select UserLevel from UserList where UserID=?"), {m_userId});
    // A user without a row is not an administrator.
    administrator = !user.IsEOF() && user.Field("UserLevel").toInt() == kUserLevelAdministrator;
    // Rows of other types are left out, so that only IDs assigned as devices are compared with
    // device IDs below.
    for (db::Recordset rs = connection->Query(
             QStringLiteral("select DevType, DevID from DeviceAssignInfo where UserID=?"),
             {m_userId});
         !rs.IsEOF(); rs.MoveNext())
      if (IsAssignedDeviceType(rs.Field("DevType").toInt()))
        assigned.push_back(rs.Field("DevID").toInt());
  }
  m_devices.clear();
  TDeviceCache::DeviceList objects;
  if (TDeviceCache* cache = GetDeviceCache())
    cache->RQueryDevice(QByteArray(), objects);
  for (CDeviceBase* object : objects) {
    auto* device = dynamic_cast<CIDevice*>(object);
    // Leaves out objects that are no device, sit below a parent device, are being removed or have
    // a type that cannot be assigned.
    if (!device || device->GetParentDevice() || device->IsRemoved() ||
        !IsAssignedDeviceType(device->GetDevType()))
      continue;
    if (!administrator &&
        std::find(assigned.begin(), assigned.end(), int(device->GetDevID())) == assigned.end())
      continue;
    // The folder name is kept with the device because recordings are searched and matched by
    // folder.
    m_devices.push_back({device->GetDeviceName(), DeviceFolderName(device->GetDeviceName()),
                         device->GetHostName()});
  }
  m_allVisible = administrator;
  m_visibleFolders.clear();
  for (const Device& d : m_devices)
    m_visibleFolders << d.folder;
  // Remembers the chosen folder before the box is cleared. If that device is gone, findData gives
  // -1 and the selection falls back to entry 0, all devices.
  const QString chosen = m_device->currentData().toString();
  m_device->clear();
  m_device->addItem(GetLanText(kTextAll), QString());
  for (const Device& d : m_devices)
    m_device->addItem(d.name, d.folder);
  m_device->setCurrentIndex(std::max(0, m_device->findData(chosen)));
}

void CPlayBackOcx::OnDeviceChosen() {
  const QString folder = m_device->currentData().toString();
  // The loop does not stop at the first match: each device with the chosen folder raises a login
  // request.
  for (const Device& d : m_devices)
    if (d.folder == folder)
      RaiseLoginRequest(d.host);
  Search();
}

// Starts a search with the present fields, or ends the running one first. In the second case it
// only leaves m_searchAgain set and returns; the end message then calls it once more through
// WindowProc, and the fields are read at that time.
void CPlayBackOcx::Search() {
  if (!m_searcher)
    m_searcher = std::make_unique<TSearchFile>();
  // The exports' results stay until the operator asks for a new list (or opens the page anew);
  // the search run again for a changed field is still his.
  if (!m_searchAgain) {
    m_exportResults.clear();
    ShowStatus();
  }
  m_searching = true;
  ++m_listRound; // a list being sorted is of the old fields
  if (m_searcher->IsRunning()) {
    // The running search answers fields that are no longer asked: it ends, then this one runs.
    m_searchAgain = true;
    m_searcher->StopSearch();
    return;
  }
  m_searchAgain = false;
  SearchFileRequest request;
  request.layout = 1;
  request.kind = m_kind->currentData().toInt();
  request.channel = m_channel->value();
  // The range can reach into the next day, so the request names a first and a last day. The times
  // of day are not part of it; OnSearchEnd applies them to the files found.
  std::tie(m_listedFrom, m_listedTo) = RangeOfDay(m_day->date(), m_from->time(), m_to->time());
  m_listedDay = m_day->date();
  request.firstDay = m_listedFrom.date();
  request.lastDay = m_listedTo.date();
  const QString device = m_device->currentData().toString();
  if (!device.isEmpty())
    request.deviceFolders = {device};
  else if (!m_allVisible)
    request.deviceFolders = m_visibleFolders;
  // Blank disk entries are skipped and the rest move up: "D:", blank, "E:" fill drives 0 and 1.
  // Disks beyond the request's room are left out.
  const RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
  size_t drive = 0;
  for (const QString& disk : options.Disk)
    if (!disk.isEmpty() && drive < request.drives.size())
      request.drives[drive++] = disk;
  // The end message carries this number back, so the end of an earlier search is not taken for
  // this one.
  request.searchId = ++m_searches;
  request.owner = GetSafeHwnd();
  {
    // Emptied before the search starts, since its callback appends to this list.
    std::lock_guard lock(m_foundLock);
    m_found.clear();
  }
  // An administrator's search for all devices also has no folders and is not limited by them. For
  // other users an empty list must therefore end here, or it would ask for everything.
  if (!m_allVisible && request.deviceFolders.isEmpty()) {
    OnSearchEnd(); // no device to see: nothing to search
    return;
  }
  m_searcher->SetSearchCB(&CPlayBackOcx::OnFound, this);
  SetNote(GetLanText(kTextSearching));
  // A search that did not start is treated as ended, so the page shows an empty list and does not
  // stay in the searching state.
  if (m_searcher->DoSearch(request) != 0)
    OnSearchEnd();
}

// A plain function for the searcher; user is the panel given to SetSearchCB. The item is built
// before the lock is taken, so the lock covers only the append.
void CPlayBackOcx::OnFound(const SearchFileResult* result, void* user) {
  auto* self = static_cast<CPlayBackOcx*>(user);
  RecordingItem item{result->filePath, result->deviceFolder, result->channel,
                     result->kind,     result->start,        qint64(result->size)};
  std::lock_guard lock(self->m_foundLock);
  self->m_found.push_back(std::move(item));
}

LRESULT CPlayBackOcx::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_SEARCH_FILE_END)
    return 0;
  // A waiting search goes first, whichever search has just ended; the files of the stopped one are
  // not shown.
  if (m_searchAgain)
    Search();
  else if (int(wParam) == m_searches)
    OnSearchEnd();
  return 0;
}

// Takes over the files found and has a worker filter and sort them, then shows them from a queued
// call on the panel's thread. The worker gets copies of the range and the round number, because
// the members may change while it runs.
void CPlayBackOcx::OnSearchEnd() {
  std::vector<RecordingItem> found;
  {
    std::lock_guard lock(m_foundLock);
    found.swap(m_found);
  }
  // The fields the search was asked with, whatever the fields hold by now. Sorting a day of many
  // files takes longer than the page may keep the operator waiting: a worker does it.
  const QDateTime from = m_listedFrom;
  const QDateTime to = m_listedTo;
  const int round = m_listRound;
  // An earlier list worker may still be busy; it has to end before its thread object is used
  // again.
  if (m_listThread.joinable())
    m_listThread.join();
  m_listThread = StartProgramThread("record list", [this, found = std::move(found), from, to,
                                                    round]() mutable {
    std::vector<RecordingItem> items;
    // A file is listed by its start time, with both ends included. One begun before the range is
    // not listed but stays in found, where a range export can still pick it up.
    for (const RecordingItem& item : found)
      if (item.start >= from && item.start <= to)
        items.push_back(item);
    SortNewestFirst(items);
    QMetaObject::invokeMethod(
        this,
        [this, round, items = std::move(items), found = std::move(found)]() mutable {
          if (round != m_listRound)
            return; // a newer search was asked for meanwhile
          // m_dayItems gets all files found, not just the listed ones, because ExportRange needs
          // those begun before the range.
          std::vector<RecordingItem> oldDay = std::exchange(m_dayItems, std::move(found));
          std::vector<RecordingItem> oldList = ShowItems(std::move(items));
          // Freeing a long list takes as long as sorting it.
          if (m_listThread.joinable())
            m_listThread.join();
          // The sorting worker has nothing left to do after posting this call, so the wait for it
          // is short. The old lists move into the new worker and are freed there.
          m_listThread = StartProgramThread(
              "record list", [oldDay = std::move(oldDay), oldList = std::move(oldList)]() mutable {
                oldDay = {};
                oldList = {};
              });
        },
        Qt::QueuedConnection);
  });
}

std::vector<RecordingItem> CPlayBackOcx::ShowItems(std::vector<RecordingItem> items) {
  // Must come first: m_playing is an index into the list about to be replaced.
  ClosePlayer();
  // Items carry only the device folder, so the model gets this table to show the device's name.
  QHash<QString, QString> names;
  for (const Device& d : m_devices)
    names.insert(d.folder, d.name);
  std::vector<RecordingItem> old = m_rowsModel->SetItems(std::move(items), std::move(names));
  m_searching = false;
  SetNote(GetLanText(kTextFound).arg(Items().size()));
  DebugTrace(u"CPlayBackOcx: %d recordings listed\n", int(Items().size()));
  // The old items go back to the caller, which decides where they are freed.
  return old;
}

int CPlayBackOcx::ListedRows() const { return m_rowsModel->rowCount(); }

const std::vector<RecordingItem>& CPlayBackOcx::Items() const { return m_rowsModel->Items(); }

QString CPlayBackOcx::RowText(int row, int column) const { return m_rowsModel->Text(row, column); }

// A new list holds no row played: nothing stays open to play without a row chosen.
void CPlayBackOcx::ClosePlayer() {
  if (m_playing < 0 && m_state == RecordPlayer::State::Closed)
    return;
  // Cleared before the player closes, so a frame that still arrives finds no row and shows no
  // time.
  m_playing = -1;
  m_player->Close();
  m_frame = PlayerFrame();
  m_video->SetPicture(QImage());
  m_slider->setRange(0, 0);
  m_time->clear();
}

void CPlayBackOcx::SetNote(const QString& note) {
  m_note = note;
  ShowStatus();
}

// Builds the status anew from its parts: the present note, the results of finished exports and,
// last, the export under way with the number still waiting. A new note replaces the old one but
// leaves the export lines standing.
void CPlayBackOcx::ShowStatus() {
  QStringList lines;
  if (!m_note.isEmpty())
    lines << m_note;
  lines += m_exportResults;
  if (m_exporting.load()) {
    QString running = GetLanText(kTextExporting);
    if (!m_exportQueue.empty())
      running += u' ' + GetLanText(kTextExportsWaiting).arg(m_exportQueue.size());
    lines << running;
  }
  m_status->setText(lines.join(u'\n'));
  m_status->setToolTip(m_status->text());
}

// Returns null without a current row. The pointer leads into the model's list and ends with it, so
// a caller that opens a dialog takes what it needs beforehand.
const RecordingItem* CPlayBackOcx::Chosen() const {
  const int row = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
  return row >= 0 && row < int(Items().size()) ? &Items()[size_t(row)] : nullptr;
}

void CPlayBackOcx::OpenRow(int row) {
  // The row already open is left alone, so a second click does not start it from the beginning.
  if (row < 0 || row >= int(Items().size()) || row == m_playing)
    return;
  m_list->setCurrentIndex(m_rowsModel->index(row, 0));
  // Set before Open, so the first frame already finds the start time of its recording.
  m_playing = row;
  m_frame = PlayerFrame();
  m_slider->setRange(0, 0);
  m_time->clear();
  SetNote(QString());
  m_player->Open(Items()[size_t(row)].path);
}

void CPlayBackOcx::OnFrame(const PlayerFrame& frame) {
  m_frame = frame;
  // Frames count from 0 inside and from 1 in the note: index 0 is shown as 1.
  if (frame.undecodable)
    SetNote(GetLanText(kTextUndecodable).arg(frame.index + 1));
  m_video->SetPicture(frame.picture);
  // 250 frames give the positions 0 to 249; a file without frames gives the empty range 0 to 0.
  m_slider->setRange(0, int(std::max<qint64>(0, frame.count - 1)));
  if (!m_sliderHeld)
    m_slider->setValue(int(std::max<qint64>(0, frame.index)));
  // Without an open row or a valid frame there is no start time to count from.
  if (m_playing < 0 || frame.index < 0) {
    m_time->clear();
    return;
  }
  // The time shown is the time of recording: a file begun at 14:00:00 shows 14:00:02.500 at an
  // offset of 2500 ms.
  const QDateTime at =
      Items()[size_t(m_playing)].start.addMSecs(RecordPlayer::FrameTimeMs(frame.index, frame.fps));
  m_time->setText(at.toString(QStringLiteral("HH:mm:ss.zzz"))); // the day is the filter's
}

void CPlayBackOcx::OnState(RecordPlayer::State state, const QString& note) {
  // Kept because ClosePlayer needs it to tell whether anything is open.
  m_state = state;
  switch (state) {
  case RecordPlayer::State::Ended:
    SetNote(note.isEmpty() ? GetLanText(kTextEnded)
                           : QStringLiteral("%1 (%2)").arg(GetLanText(kTextEnded), note));
    DebugTrace(u"CPlayBackOcx: ended at frame %d\n", int(m_frame.index));
    break;
  case RecordPlayer::State::Damaged:
    SetNote(GetLanText(kTextDamaged).arg(note));
    DebugTrace(u"CPlayBackOcx: damaged %s\n", note);
    break;
  case RecordPlayer::State::Paused:
    DebugTrace(u"CPlayBackOcx: paused at frame %d\n", int(m_frame.index));
    break;
  // Playing again removes the note of an earlier end or damage; a pause leaves the note as it is.
  case RecordPlayer::State::Playing: SetNote(QString()); break;
  default: break;
  }
}

QString CPlayBackOcx::ExportFolder() const {
  return Folders::ProgramPath(QStringLiteral("Export"));
}

QString CPlayBackOcx::ChooseExportInDialog(QWidget* parent, const QString& caption,
                                           const QString& proposed) {
  QFileDialog dialog(parent, caption, proposed, QStringLiteral("AVI (*.avi)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Added before the dialog's own question whether to replace a file: it asks of the name that
  // will be written.
  dialog.setDefaultSuffix(QStringLiteral("avi"));
  // An empty name means cancelled, and the callers then start no export.
  if (dialog.exec() != QDialog::Accepted)
    return {};
  return dialog.selectedFiles().value(0);
}

QString CPlayBackOcx::ChooseTarget(int caption, const QString& name) {
  // The default folder is made on each call, so it exists when the dialog falls back to it.
  QDir().mkpath(ExportFolder());
  // The next export goes where the last one went, unless that folder is gone.
  const QString last = QFileInfo(m_lastExport).absolutePath();
  const QString folder = !m_lastExport.isEmpty() && QFileInfo(last).isDir() ? last : ExportFolder();
  return m_chooseExport(this, GetLanText(caption), folder + u'/' + name);
}

void CPlayBackOcx::ExportFile() {
  const RecordingItem* item = Chosen();
  if (!item) {
    SetNote(GetLanText(kTextNoRecording));
    return;
  }
  const RecordingItem file = *item; // the list may change while the dialog is open
  const QString target =
      ChooseTarget(kTextExportFile, ExportFileName(file.device, file.channel, file.start));
  // A single file goes without a range, so both times are null.
  if (!target.isEmpty())
    StartExport({{file}, QDateTime(), QDateTime(), target});
}

void CPlayBackOcx::ExportRange() {
  const RecordingItem* item = Chosen();
  if (!item) {
    SetNote(GetLanText(kTextNoRecording));
    return;
  }
  // The day of the list the file was chosen from; the range may end on the next day, whose files
  // the list holds only when it was searched for such a range.
  const auto [from, to] = RangeOfDay(m_listedDay, m_from->time(), m_to->time());
  // If the day was searched up to 23:59:59 and the fields now say 22:00 to 06:00, the range ends
  // on a day the list does not cover. The user has to search again first, as the export would lack
  // those files.
  if (to.date() > m_listedTo.date()) {
    SetNote(GetLanText(kTextSearchRangeFirst));
    return;
  }
  // The range runs over the cut files of the chosen file's channel, also one begun before it.
  std::vector<RecordingItem> files =
      FilesOfRange(m_dayItems, item->device, item->channel, item->kind, from, to);
  // The files and the proposed name are settled before the dialog opens, so item is not used after
  // the list may have changed.
  const QString target =
      ChooseTarget(kTextExportRange, ExportFileName(item->device, item->channel, from));
  if (!target.isEmpty())
    StartExport({std::move(files), from, to, target});
}

// Starts the job at once when no export is running; otherwise it waits until OnExported fetches
// it.
void CPlayBackOcx::StartExport(ExportJob job) {
  m_exportQueue.push_back(std::move(job));
  if (!m_exporting.load())
    RunNextExport();
  ShowStatus();
}

void CPlayBackOcx::RunNextExport() {
  if (m_exportQueue.empty())
    return;
  // The previous worker has already posted its result as its last step, so this wait is short.
  if (m_exportThread.joinable())
    m_exportThread.join();
  ExportJob job = std::move(m_exportQueue.front());
  m_exportQueue.pop_front();
  // Set before the worker starts, so another request made meanwhile goes into the queue.
  m_exporting = true;
  // The worker owns its job, so later changes to the list or the queue do not reach it.
  m_exportThread = StartProgramThread("record export", [this, job = std::move(job)] {
    QString note;
    QStringList recording;
    const qint64 frames =
        ExportRecordingsToAvi(job.files, job.from, job.to, job.target, &note, &recording);
    // Widgets may be touched only on their own thread, so the result is handed over by a queued
    // call.
    QMetaObject::invokeMethod(
        this,
        [this, frames, note, recording, target = job.target] {
          OnExported(frames, note, target, recording);
        },
        Qt::QueuedConnection);
  });
}

void CPlayBackOcx::OnExported(qint64 frames, const QString& note, const QString& target,
                              const QStringList& recording) {
  m_exporting = false;
  // A negative count means failure, with the reason in note. On success note can still name
  // damage, and recording the files that were still being written; both are added to the result.
  if (frames < 0) {
    m_exportResults << GetLanText(kTextExportFailed).arg(note);
    DebugTrace(u"CPlayBackOcx: export to %s failed: %s\n", target, note);
  } else {
    // Only a successful export changes the folder that ChooseTarget proposes next.
    m_lastExport = target;
    QString text = GetLanText(kTextExported).arg(frames).arg(target);
    if (!recording.isEmpty())
      text += u'\n' + GetLanText(kTextStillRecording).arg(recording.join(QStringLiteral(", ")));
    if (!note.isEmpty())
      text += u'\n' + GetLanText(kTextDamaged).arg(note);
    m_exportResults << text;
    DebugTrace(u"CPlayBackOcx: exported %d frames to %s\n", int(frames), target);
  }
  // The next job starts before the status is drawn, so the line for the running export and the
  // waiting count are up to date.
  RunNextExport();
  ShowStatus();
}
