#include "events/PlayBackOcx.h"

#include "device/DeviceCache.h"
#include "device/DeviceTypes.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "events/DiskRules.h"
#include "events/DiskServer.h"
#include "events/PlaybackVideoArea.h"
#include "events/RecordExport.h"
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
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>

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
};

QString SizeText(qint64 bytes) {
  return QLocale::c().toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

} // namespace

CPlayBackOcx::CPlayBackOcx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PlayBackocx"));
  FillBackground(this, SkinPalette::WindowDeep);
  BuildWidgets();
  m_player = new RecordPlayer(this);
  m_player->OnFrame = [this](const PlayerFrame& frame) { OnFrame(frame); };
  m_player->OnState = [this](RecordPlayer::State state, const QString& note) {
    OnState(state, note);
  };
}

CPlayBackOcx::~CPlayBackOcx() {
  DetachMessages();
  delete m_player; // its worker ends before the panel's members go
  m_player = nullptr;
  m_searcher.reset();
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
  m_channel->setRange(0, 32);
  m_channel->setSpecialValueText(GetLanText(kTextAll));
  m_kind = new QComboBox(this);
  m_kind->setObjectName(QStringLiteral("PlaybackKind"));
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

  const std::pair<int, QWidget*> rows[] = {{kTextDevice, m_device}, {kTextChannel, m_channel},
                                           {kTextKind, m_kind},     {kTextDay, m_day},
                                           {kTextFrom, m_from},     {kTextTo, m_to}};
  for (const auto& [text, field] : rows) {
    auto* label = new QLabel(GetLanText(text), this);
    label->setStyleSheet(QStringLiteral("color: white"));
    m_rows.push_back({label, field});
  }

  m_list = new QTreeWidget(this);
  m_list->setObjectName(QStringLiteral("PlaybackList"));
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  // "name,width;name,width;..."
  const QStringList columns = GetLanText(kTextColumns).split(u';');
  QStringList headers;
  for (const QString& column : columns)
    headers << column.section(u',', 0, 0);
  m_list->setHeaderLabels(headers);
  for (int i = 0; i < columns.size(); ++i)
    m_list->setColumnWidth(i, columns[i].section(u',', 1, 1).toInt());
  m_exportFile = button(kTextExportFile, "PlaybackExportFile");
  m_exportRange = button(kTextExportRange, "PlaybackExportRange");

  m_video = new PlaybackVideoArea(this);
  m_slider = new QSlider(Qt::Horizontal, this);
  m_slider->setObjectName(QStringLiteral("PlaybackSlider"));
  m_slider->setRange(0, 0);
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

  connect(m_search, &QPushButton::clicked, this, [this] { Search(); });
  connect(m_device, qOverload<int>(&QComboBox::activated), this, [this] { OnDeviceChosen(); });
  connect(m_list, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { OpenRow(m_list->indexOfTopLevelItem(item)); });
  connect(m_list, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { OpenRow(m_list->indexOfTopLevelItem(item)); });
  connect(m_play, &QPushButton::clicked, this, [this] { m_player->Play(); });
  connect(m_pause, &QPushButton::clicked, this, [this] { m_player->Pause(); });
  connect(m_stop, &QPushButton::clicked, this, [this] { m_player->Stop(); });
  connect(m_back, &QPushButton::clicked, this, [this] { m_player->Step(-1); });
  connect(m_forward, &QPushButton::clicked, this, [this] { m_player->Step(1); });
  connect(m_slider, &QSlider::sliderPressed, this, [this] { m_sliderHeld = true; });
  connect(m_slider, &QSlider::sliderReleased, this, [this] {
    m_sliderHeld = false;
    m_player->Seek(m_slider->value());
  });
  connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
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
  m_list->setGeometry(kMargin, kListTop, kLeftWidth, h - kListTop - kButtonHeight - 2 * kMargin);
  const int exportTop = h - kMargin - kButtonHeight;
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
  m_time->setGeometry(x + 8, buttonsTop, std::max(0, right - x - 8), kButtonHeight);
  m_status->setGeometry(kRightLeft, h - kMargin - kStatusHeight, RightWidth(size()), kStatusHeight);
}

void CPlayBackOcx::StopPlay(long window) {
  ++m_stops;
  m_lastStopped = window;
  m_player->Stop();
}

void CPlayBackOcx::Prepare() {
  ++m_prepares;
  LoadVisibleDevices();
  Search();
}

void CPlayBackOcx::SetConnection(std::shared_ptr<db::Connection> connection) {
  m_connection = std::move(connection);
}

void CPlayBackOcx::LoadVisibleDevices() {
  const std::shared_ptr<db::Connection> connection = m_connection ? m_connection : AppConnection();
  bool administrator = false;
  std::vector<int> assigned;
  if (connection) {
    db::Recordset user = connection->Query(
        QStringLiteral("select UserLevel from UserList where UserID=?"), {m_userId});
    administrator = !user.IsEOF() && user.Field("UserLevel").toInt() == kUserLevelAdministrator;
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
    if (!device || device->GetParentDevice() || device->IsRemoved() ||
        !IsAssignedDeviceType(device->GetDevType()))
      continue;
    if (!administrator &&
        std::find(assigned.begin(), assigned.end(), int(device->GetDevID())) == assigned.end())
      continue;
    m_devices.push_back({device->GetDeviceName(), DeviceFolderName(device->GetDeviceName()),
                         device->GetHostName()});
  }
  m_allVisible = administrator;
  m_visibleFolders.clear();
  for (const Device& d : m_devices)
    m_visibleFolders << d.folder;
  const QString chosen = m_device->currentData().toString();
  m_device->clear();
  m_device->addItem(GetLanText(kTextAll), QString());
  for (const Device& d : m_devices)
    m_device->addItem(d.name, d.folder);
  m_device->setCurrentIndex(std::max(0, m_device->findData(chosen)));
}

void CPlayBackOcx::OnDeviceChosen() {
  const QString folder = m_device->currentData().toString();
  for (const Device& d : m_devices)
    if (d.folder == folder)
      RaiseLoginRequest(d.host);
  Search();
}

void CPlayBackOcx::Search() {
  if (!m_searcher)
    m_searcher = std::make_unique<TSearchFile>();
  if (m_searcher->IsRunning())
    return;
  SearchFileRequest request;
  request.layout = 1;
  request.kind = m_kind->currentData().toInt();
  request.channel = m_channel->value();
  request.firstDay = request.lastDay = m_day->date();
  const QString device = m_device->currentData().toString();
  if (!device.isEmpty())
    request.deviceFolders = {device};
  else if (!m_allVisible)
    request.deviceFolders = m_visibleFolders;
  const RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
  size_t drive = 0;
  for (const QString& disk : options.Disk)
    if (!disk.isEmpty() && drive < request.drives.size())
      request.drives[drive++] = disk;
  request.searchId = ++m_searches;
  m_searching = true;
  request.owner = GetSafeHwnd();
  {
    std::lock_guard lock(m_foundLock);
    m_found.clear();
  }
  if (!m_allVisible && request.deviceFolders.isEmpty()) {
    OnSearchEnd(); // no device to see: nothing to search
    return;
  }
  m_searcher->SetSearchCB(&CPlayBackOcx::OnFound, this);
  m_status->setText(GetLanText(kTextSearching));
  if (m_searcher->DoSearch(request) != 0)
    OnSearchEnd();
}

void CPlayBackOcx::OnFound(const SearchFileResult* result, void* user) {
  auto* self = static_cast<CPlayBackOcx*>(user);
  RecordingItem item{result->filePath, result->deviceFolder, result->channel,
                     result->kind,     result->start,        qint64(result->length)};
  std::lock_guard lock(self->m_foundLock);
  self->m_found.push_back(std::move(item));
}

LRESULT CPlayBackOcx::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_SEARCH_FILE_END && int(wParam) == m_searches)
    OnSearchEnd();
  return 0;
}

void CPlayBackOcx::OnSearchEnd() {
  m_searching = false;
  std::vector<RecordingItem> found;
  {
    std::lock_guard lock(m_foundLock);
    found.swap(m_found);
  }
  const QDateTime from(m_day->date(), m_from->time());
  const QDateTime to(m_day->date(), m_to->time());
  m_items.clear();
  for (const RecordingItem& item : found)
    if (item.start >= from && item.start <= to)
      m_items.push_back(item);
  m_dayItems = std::move(found);
  SortNewestFirst(m_items);
  ShowItems();
  m_status->setText(GetLanText(kTextFound).arg(m_items.size()));
  DebugTrace(u"CPlayBackOcx: %d recordings listed\n", int(m_items.size()));
}

void CPlayBackOcx::ShowItems() {
  m_list->clear();
  m_playing = -1;
  for (const RecordingItem& item : m_items) {
    QString name = item.device;
    for (const Device& d : m_devices)
      if (d.folder == item.device)
        name = d.name;
    auto* row = new QTreeWidgetItem(m_list);
    row->setText(0, name);
    row->setText(1, QString::number(item.channel));
    row->setText(2, item.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    row->setText(3, SizeText(item.length));
    row->setToolTip(0, item.path);
  }
}

const RecordingItem* CPlayBackOcx::Chosen() const {
  const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
  return row >= 0 && row < int(m_items.size()) ? &m_items[size_t(row)] : nullptr;
}

void CPlayBackOcx::OpenRow(int row) {
  if (row < 0 || row >= int(m_items.size()) || row == m_playing)
    return;
  m_list->setCurrentItem(m_list->topLevelItem(row));
  m_playing = row;
  m_frame = PlayerFrame();
  m_slider->setRange(0, 0);
  m_time->clear();
  m_status->clear();
  m_player->Open(m_items[size_t(row)].path);
}

void CPlayBackOcx::OnFrame(const PlayerFrame& frame) {
  m_frame = frame;
  m_video->SetPicture(frame.picture);
  m_slider->setRange(0, int(std::max<qint64>(0, frame.count - 1)));
  if (!m_sliderHeld)
    m_slider->setValue(int(std::max<qint64>(0, frame.index)));
  if (m_playing < 0 || frame.index < 0) {
    m_time->clear();
    return;
  }
  const QDateTime at =
      m_items[size_t(m_playing)].start.addMSecs(RecordPlayer::FrameTimeMs(frame.index, frame.fps));
  m_time->setText(at.toString(QStringLiteral("HH:mm:ss.zzz"))); // the day is the filter's
}

void CPlayBackOcx::OnState(RecordPlayer::State state, const QString& note) {
  m_state = state;
  switch (state) {
  case RecordPlayer::State::Ended:
    m_status->setText(GetLanText(kTextEnded));
    DebugTrace(u"CPlayBackOcx: ended at frame %d\n", int(m_frame.index));
    break;
  case RecordPlayer::State::Damaged:
    m_status->setText(GetLanText(kTextDamaged).arg(note));
    DebugTrace(u"CPlayBackOcx: damaged %s\n", note);
    break;
  case RecordPlayer::State::Paused:
    DebugTrace(u"CPlayBackOcx: paused at frame %d\n", int(m_frame.index));
    break;
  case RecordPlayer::State::Playing: m_status->clear(); break;
  default: break;
  }
}

QString CPlayBackOcx::ExportFolder() const {
  return Folders::ProgramPath(QStringLiteral("Export"));
}

QString CPlayBackOcx::ChooseExportInDialog(QWidget* parent, const QString& caption,
                                           const QString& proposed) {
  return QFileDialog::getSaveFileName(parent, caption, proposed, QStringLiteral("AVI (*.avi)"));
}

QString CPlayBackOcx::ChooseTarget(int caption, const QString& name) {
  QDir().mkpath(ExportFolder());
  // The next export goes where the last one went, unless that folder is gone.
  const QString last = QFileInfo(m_lastExport).absolutePath();
  const QString folder = !m_lastExport.isEmpty() && QFileInfo(last).isDir() ? last : ExportFolder();
  QString target = m_chooseExport(this, GetLanText(caption), folder + u'/' + name);
  if (!target.isEmpty() && !target.endsWith(QStringLiteral(".avi"), Qt::CaseInsensitive))
    target += QStringLiteral(".avi");
  return target;
}

void CPlayBackOcx::ExportFile() {
  const RecordingItem* item = Chosen();
  if (!item) {
    m_status->setText(GetLanText(kTextNoRecording));
    return;
  }
  const RecordingItem file = *item; // the list may change while the dialog is open
  const QString target =
      ChooseTarget(kTextExportFile, ExportFileName(file.device, file.channel, file.start));
  if (!target.isEmpty())
    StartExport({file}, QDateTime(), QDateTime(), target);
}

void CPlayBackOcx::ExportRange() {
  const RecordingItem* item = Chosen();
  if (!item) {
    m_status->setText(GetLanText(kTextNoRecording));
    return;
  }
  const QDateTime from(m_day->date(), m_from->time());
  const QDateTime to(m_day->date(), m_to->time());
  // The range runs over the cut files of the chosen file's channel, also one begun before it.
  std::vector<RecordingItem> files =
      FilesOfRange(m_dayItems, item->device, item->channel, item->kind, from, to);
  const QString target =
      ChooseTarget(kTextExportRange, ExportFileName(item->device, item->channel, from));
  if (!target.isEmpty())
    StartExport(std::move(files), from, to, target);
}

void CPlayBackOcx::StartExport(std::vector<RecordingItem> files, QDateTime from, QDateTime to,
                               const QString& target) {
  if (m_exporting.load())
    return;
  if (m_exportThread.joinable())
    m_exportThread.join();
  m_exporting = true;
  m_status->setText(GetLanText(kTextExporting));
  m_exportThread =
      StartProgramThread("record export", [this, files = std::move(files), from, to, target] {
        QString note;
        const qint64 frames = ExportRecordingsToAvi(files, from, to, target, &note);
        QMetaObject::invokeMethod(
            this,
            [this, frames, note, target] {
              m_exporting = false;
              if (frames < 0) {
                m_status->setText(GetLanText(kTextExportFailed).arg(note));
                return;
              }
              m_lastExport = target;
              QString text = GetLanText(kTextExported).arg(frames).arg(target);
              if (!note.isEmpty())
                text += u'\n' + GetLanText(kTextDamaged).arg(note);
              m_status->setText(text);
              DebugTrace(u"CPlayBackOcx: exported %d frames to %s\n", int(frames), target);
            },
            Qt::QueuedConnection);
      });
}
