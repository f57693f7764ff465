#pragma once
// The playback control of the main screen's playback page, our own panel in the place of the
// outside control: its creator calls it by the control's member numbers (13 stop, 22 prepare, 38
// the database, 39 the user, 41 a device's login) and it raises event 5 for a device's login.
//
// It lists this machine's recordings with the record search (device, channel, day, normal or
// alarm, a time range of their starts), newest first, for the devices the user may see: all for
// an administrator, the assigned ones for anyone else. A chosen file plays in the video area at
// its own pace (RecordPlayer: decoded on a worker, frames posted), with play, pause, stop, a
// position slider, single-frame steps and the shown frame's time. The chosen file, or the time
// range of its channel across the cut files, exports to an AVI file the operator chooses (the
// folder "Export/" of the program folder proposed first), on a worker too; exports asked for
// while one runs wait their turn, and the status line tells of each. A search asked for while one
// runs ends that one and starts anew; what it found is sorted on a worker and listed at once.

#include "events/PlaybackRules.h"
#include "events/RecordPlayer.h"
#include "events/SearchFile.h"
#include "platform/WinTypes.h"
#include "platform/WindowMessages.h"

#include <QRect>

#include <QString>
#include <QWidget>
#include <algorithm>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PlaybackVideoArea;

// Where the page's controls lie, in the panel: the filter column at the left (label and field
// rows, the search button, the list, the export buttons), the video area at the right above the
// play controls and the status line.
namespace PlaybackLayout {
inline constexpr int kMargin = 8;
inline constexpr int kRowStep = 30;
inline constexpr int kRowHeight = 24;
inline constexpr int kLabelWidth = 112; // room for the longest label of the four languages
inline constexpr int kFieldLeft = 128;
inline constexpr int kFieldWidth = 240;
inline constexpr int kLeftWidth = 360;
inline constexpr int kButtonHeight = 26;
inline constexpr int kListTop = kMargin + 6 * kRowStep + 34;
inline constexpr int kRightLeft = 2 * kMargin + kLeftWidth + 4;
inline constexpr int kSliderHeight = 22;
// Room for six lines: the results of a queue of exports, each on its line; more scroll.
inline constexpr int kStatusHeight = 104;
inline QRect SearchButton() { return {kFieldLeft, kMargin + 6 * kRowStep, kFieldWidth, 26}; }
// The slider's row; the play controls' row lies under it, the status line under that.
inline int ControlsTop(QSize panel) {
  return panel.height() - kMargin - kStatusHeight - kButtonHeight - kSliderHeight - 8;
}
inline int ButtonsTop(QSize panel) { return ControlsTop(panel) + kSliderHeight + 4; }
inline int RightWidth(QSize panel) { return panel.width() - kMargin - kRightLeft; }
// The five play controls share what the shown time leaves of the row, up to 84 pixels each.
inline int ControlWidth(QSize panel) {
  return std::clamp((RightWidth(panel) - 200) / 5 - 4, 56, 84);
}
inline QRect VideoArea(QSize panel) {
  return {kRightLeft, kMargin, RightWidth(panel), ControlsTop(panel) - 2 * kMargin};
}
// The centre of play control i (0 play, 1 pause, 2 stop, 3 a frame back, 4 a frame on).
inline QPoint ControlCentre(QSize panel, int i) {
  return {kRightLeft + i * (ControlWidth(panel) + 4) + ControlWidth(panel) / 2,
          ButtonsTop(panel) + kButtonHeight / 2};
}
} // namespace PlaybackLayout

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTimeEdit;
class QTableView;
class RecordingListModel;

namespace db {
class Connection;
}

class CPlayBackOcx : public QWidget, public MessageTarget {
public:
  static constexpr UINT IDC = 12526;

  explicit CPlayBackOcx(QWidget* parent = nullptr);
  ~CPlayBackOcx() override;

  // Member 13: stops playing in a window; -1 stops every window (the panel has one).
  void StopPlay(long window);
  // Member 22: makes the panel ready for the page: the devices the user may see and their
  // recordings of the chosen day.
  void Prepare();
  // Member 38: the application's database, where the user's level and assignments are read.
  void SetConnection(std::shared_ptr<db::Connection> connection);
  // Member 39: the current user.
  void SetUserID(int userId) { m_userId = userId; }
  // Member 41: the login of the device the panel asked for.
  void SetLoginHandle(long handle) { m_loginHandle = handle; }

  // Event 5: the panel asks for the login of the device of a host name (when a device is
  // chosen).
  std::function<void(const QString& host)> LoginRequest;
  void RaiseLoginRequest(const QString& host) {
    if (LoginRequest)
      LoginRequest(host);
  }

  // Starts a search with the filter's values; the list fills when it ends.
  void Search();
  // Plays the listed file of that row (0 the newest).
  void OpenRow(int row);
  // Exports the chosen file, or the filter's time range of its channel, to the file the operator
  // chooses; the result shows in the status line.
  void ExportFile();
  void ExportRange();
  // Asks where an export goes, proposing a path; "" when the operator cancels. The name returned
  // is the one written: the default, the save-file dialog captioned by the button's text, adds
  // ".avi" to a name without an extension before it asks whether to replace that file.
  using ExportChooser =
      std::function<QString(QWidget* parent, const QString& caption, const QString& proposed)>;
  void SetExportChooser(ExportChooser chooser) { m_chooseExport = std::move(chooser); }
  static QString ChooseExportInDialog(QWidget* parent, const QString& caption,
                                      const QString& proposed);
  // An export runs or waits.
  bool IsExporting() const { return m_exporting.load() || !m_exportQueue.empty(); }

  // The recordings listed, newest first, and the text of a row's column.
  const std::vector<RecordingItem>& Items() const;
  QString RowText(int row, int column) const;
  QString ExportFolder() const;
  QString LastExport() const { return m_lastExport; }
  qint64 ShownFrame() const { return m_frame.index; }
  qint64 KnownFrames() const { return m_frame.count; }
  RecordPlayer::State PlayState() const { return m_state; }
  int Searches() const { return m_searches; }
  // From a search's start until its list is shown.
  bool IsSearching() const { return m_searching; }
  int ListedRows() const;

  QComboBox* DeviceBox() const { return m_device; }
  QSpinBox* ChannelBox() const { return m_channel; }
  QComboBox* KindBox() const { return m_kind; }
  QDateEdit* DayEdit() const { return m_day; }
  QTimeEdit* FromEdit() const { return m_from; }
  QTimeEdit* ToEdit() const { return m_to; }
  QPushButton* SearchButton() const { return m_search; }
  QTableView* List() const { return m_list; }
  QPushButton* PlayButton() const { return m_play; }
  QPushButton* PauseButton() const { return m_pause; }
  QPushButton* StopButton() const { return m_stop; }
  QPushButton* BackButton() const { return m_back; }
  QPushButton* ForwardButton() const { return m_forward; }
  QPushButton* ExportFileButton() const { return m_exportFile; }
  QPushButton* ExportRangeButton() const { return m_exportRange; }
  QSlider* Slider() const { return m_slider; }
  QLabel* TimeLabel() const { return m_time; }
  QLabel* StatusLabel() const { return m_status; }
  PlaybackVideoArea* VideoArea() const { return m_video; }

  int Stops() const { return m_stops; }
  long LastStopped() const { return m_lastStopped; }
  int Prepares() const { return m_prepares; }
  const std::shared_ptr<db::Connection>& Connection() const { return m_connection; }
  int UserID() const { return m_userId; }
  long LoginHandle() const { return m_loginHandle; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  struct ExportJob {
    std::vector<RecordingItem> files;
    QDateTime from, to;
    QString target;
  };
  void Layout();
  struct Device {
    QString name, folder, host;
  };
  void BuildWidgets();
  void LoadVisibleDevices();
  void OnDeviceChosen();
  void OnSearchEnd();
  // Lists the items; the list they replace.
  std::vector<RecordingItem> ShowItems(std::vector<RecordingItem> items);
  void ClosePlayer();
  // The status line: the note of the list or the play above what became of the exports.
  void SetNote(const QString& note);
  void ShowStatus();
  void OnFrame(const PlayerFrame& frame);
  void OnState(RecordPlayer::State state, const QString& note);
  void StartExport(ExportJob job);
  void RunNextExport();
  void OnExported(qint64 frames, const QString& note, const QString& target,
                  const QStringList& recording);
  const RecordingItem* Chosen() const;
  // The file the operator chooses for an export named so; "" when cancelled.
  QString ChooseTarget(int caption, const QString& name);
  static void OnFound(const SearchFileResult* result, void* user);

  int m_stops = 0;
  long m_lastStopped = 0;
  int m_prepares = 0;
  std::shared_ptr<db::Connection> m_connection;
  int m_userId = 0;
  long m_loginHandle = -1;

  std::vector<Device> m_devices;
  QStringList m_visibleFolders;
  bool m_allVisible = false;
  std::unique_ptr<TSearchFile> m_searcher;
  int m_searches = 0;
  bool m_searching = false;
  bool m_searchAgain = false;         // asked for while a search ran: starts when it ends
  QDate m_listedDay;                  // the fields of the search listed: the day
  QDateTime m_listedFrom, m_listedTo; // and the range, which may end on the next day
  int m_listRound = 0;                // a newer search makes an older one's list pointless
  std::thread m_listThread;           // sorts what a search found
  std::mutex m_foundLock;
  std::vector<RecordingItem> m_found;    // filled on the search thread
  std::vector<RecordingItem> m_dayItems; // all the search found
  int m_playing = -1;                    // the row played
  PlayerFrame m_frame;
  RecordPlayer::State m_state = RecordPlayer::State::Closed;
  bool m_sliderHeld = false;
  std::thread m_exportThread;
  std::atomic<bool> m_exporting{false};
  std::deque<ExportJob> m_exportQueue;
  QStringList m_exportResults; // of the exports since the last search
  QString m_note;
  QString m_lastExport;
  ExportChooser m_chooseExport = ChooseExportInDialog;

  std::vector<std::pair<QLabel*, QWidget*>> m_rows; // the filter's label and field rows
  QComboBox* m_device = nullptr;
  QSpinBox* m_channel = nullptr;
  QComboBox* m_kind = nullptr;
  QDateEdit* m_day = nullptr;
  QTimeEdit* m_from = nullptr;
  QTimeEdit* m_to = nullptr;
  QPushButton* m_search = nullptr;
  QTableView* m_list = nullptr;
  RecordingListModel* m_rowsModel = nullptr;
  QPushButton* m_exportFile = nullptr;
  QPushButton* m_exportRange = nullptr;
  PlaybackVideoArea* m_video = nullptr;
  QSlider* m_slider = nullptr;
  QPushButton* m_play = nullptr;
  QPushButton* m_pause = nullptr;
  QPushButton* m_stop = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_forward = nullptr;
  QLabel* m_time = nullptr;
  QLabel* m_status = nullptr;
  QScrollArea* m_statusArea = nullptr; // holds m_status; follows its newest line
  RecordPlayer* m_player = nullptr;    // a child; its worker ends with it
};
