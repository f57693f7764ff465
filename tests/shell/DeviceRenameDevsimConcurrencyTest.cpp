// A device renamed on the device page of the running frame keeps its recordings and pictures:
// its folders on the recording disk and in the picture folder follow the new name, every file
// byte for byte, beside the files a deleted device of that name left there (none replaced), and
// the playback page finds them under the new name. A recording running at the rename is cut as at
// its length: the next file starts in the new folder and no frame is lost between the two.
#include "DevicePageSteps.h"
#include "PlaybackPanelFixture.h"

#include "devadmin/DeviceMngDlg.h"
#include "devadmin/ServerInfoDlg.h"
#include "device/tree/BoxAnswers.h"
#include "device/tree/ConfigTree.h"
#include "events/DiskRules.h"
#include "events/RecordServices.h"
#include "support/FileBytes.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>

namespace {

// Every file below the folder by its path inside it, with its bytes.
std::map<QString, QByteArray> FilesIn(const QString& folder) {
  std::map<QString, QByteArray> files;
  for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
      files[QDir(folder).relativeFilePath(path)] = file.readAll();
  }
  return files;
}

void WriteTestFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

class DeviceRenameTest : public PlaybackPanelTest {
protected:
  QString Normal(const QString& device) const {
    return folder + TDiskServer::RecordRoot(1) + DeviceFolderName(device);
  }
  QString Pictures(const QString& device) const {
    return LiveViewContext().PictureFolder() + '/' + device;
  }
  TChildView& View() const { return *app.frame->ChildView(); }

  // On the device page: the device chosen in the tree with the mouse, its name typed anew, OK;
  // the boxes it shows are the refusal expected, if any.
  void RenameOnTheForm(CDeviceBase* device, const QString& name, const QStringList& refusal = {}) {
    ASSERT_NO_FATAL_FAILURE(ChooseOnDevicePage(View(), device));
    TDeviceMngDlg& page = View().DeviceMng();
    auto* edit = page.Form()->findChild<QLineEdit*>(QString::number(TServerInfoDlg::IDC_NAME));
    ASSERT_TRUE(edit && edit->isEnabled());
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, name);
    BoxAnswers boxes(IDOK);
    QTest::mouseClick(page.Form()->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
    ASSERT_EQ(boxes.Take(), refusal);
    if (refusal.isEmpty())
      ASSERT_EQ(device->GetDeviceName(), name);
    else
      ASSERT_NE(device->GetDeviceName(), name);
  }
};

TEST_F(DeviceRenameTest, ARenamedDeviceKeepsItsRecordingsAndPicturesUnderTheNewName) {
  // A finished recording of channel 4, then one running; a picture; and the folders that a
  // deleted "CamX" left, one file with the name of the finished recording.
  QString finished;
  ASSERT_NO_FATAL_FAILURE(RecordOneFile(&finished, 10));
  CIDevice* channel = device_->GetSubChannel(3);
  LiveViewContext().SetLocalRecording(channel, 1);
  ASSERT_TRUE(NewestFileHolds(2, 5, "/P_04/"));
  ASSERT_NO_FATAL_FAILURE(
      WriteTestFile(Pictures("Gatehouse") + "/2026-01-05/P_04/23_57_01_000.jpg", "a snapshot"));
  const QString inside = QDir(Normal("Gatehouse")).relativeFilePath(finished);
  ASSERT_NO_FATAL_FAILURE(WriteTestFile(Normal("CamX") + '/' + inside, "the deleted CamX's"));
  NotePlantedRecordFile(Normal("CamX") + '/' + inside);
  ASSERT_NO_FATAL_FAILURE(
      WriteTestFile(Pictures("CamX") + "/old.jpg", "the deleted CamX's picture"));
  const std::map<QString, QByteArray> before = FilesIn(Normal("Gatehouse"));
  const std::map<QString, QByteArray> picturesBefore = FilesIn(Pictures("Gatehouse"));
  ASSERT_EQ(before.size(), 2u);
  const QString running = device_->GetRecordPath(4);
  // Channel 3 records an alarm for a minute meanwhile.
  CIDevice* alarmed = device_->GetSubChannel(2);
  ASSERT_TRUE(Window(1)->OpenChannel(alarmed));
  ASSERT_TRUE(WaitUntil([&] { return Sends(3); }, kWaitMs));
  StartAlarmRecording(alarmed->GetGlobalID(), 60);
  const auto alarmFiles = [&](const QString& device) {
    return FilesBelow(folder + TDiskServer::RecordRoot(2) + device, "*.asf");
  };
  ASSERT_TRUE(WaitUntil(
      [&] {
        return alarmFiles("Gatehouse").size() == 1 &&
               MarksOf(alarmFiles("Gatehouse")[0]).size() >= 3;
      },
      kWaitMs));
  const QByteArray alarmBefore = FileBytes(alarmFiles("Gatehouse")[0]);

  QStringList rows; // the recording rows the rename writes
  const auto write = TreeContext().WriteLog;
  TreeContext().WriteLog = [&](const QString& detail, int type, int subType) {
    if (type == 6 && subType == 60002)
      rows << detail;
    if (write)
      write(detail, type, subType);
  };
  // The deleted device's recordings would count as this one's: the name is refused, nothing moves.
  RenameOnTheForm(device_, "CamX",
                  {GetLanText(10292) + ": " + GetLanText(10812) + "\n" +
                   FormatText(GetLanText(13871), QDir::cleanPath(Normal("CamX")))});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(FilesIn(Normal("Gatehouse")).size(), 2u);
  RenameOnTheForm(device_, "CamY");
  TreeContext().WriteLog = write;
  ASSERT_FALSE(HasFatalFailure());

  // The old folders are gone; each of their files is in the new folder with its bytes (the cut
  // one as it was cut); the deleted device's files stay apart as they were.
  EXPECT_FALSE(QFileInfo::exists(Normal("Gatehouse")));
  EXPECT_FALSE(QFileInfo::exists(Pictures("Gatehouse")));
  EXPECT_EQ(FilesIn(Normal("CamX")),
            (std::map<QString, QByteArray>{{inside, "the deleted CamX's"}}));
  EXPECT_EQ(FilesIn(Pictures("CamX")),
            (std::map<QString, QByteArray>{{"old.jpg", "the deleted CamX's picture"}}));
  std::map<QString, QByteArray> after = FilesIn(Normal("CamY"));
  QString cut;
  QStringList moved;
  for (const auto& [path, bytes] : before) {
    const bool wasRunning = QDir(Normal("Gatehouse")).filePath(path) == running;
    const auto found = std::find_if(after.begin(), after.end(), [&](const auto& file) {
      return wasRunning ? file.second.startsWith(bytes) : file.second == bytes;
    });
    ASSERT_NE(found, after.end()) << path.toStdString();
    moved << QDir(Normal("CamY")).filePath(found->first);
    if (wasRunning)
      cut = moved.last();
    after.erase(found);
  }
  EXPECT_EQ(FilesIn(Pictures("CamY")), picturesBefore);

  // The running recording goes on in the new folder, without a frame lost at the cut.
  ASSERT_TRUE(NewestFileHolds(4, 5, "/P_04/"));
  LiveViewContext().SetLocalRecording(channel, 0);
  QStringList files = RecordFilesBelow(folder).filter("/P_04/");
  files.removeIf([&](const QString& file) { return file.startsWith(Normal("CamX") + '/'); });
  QString next;
  for (const QString& file : files) {
    EXPECT_TRUE(file.startsWith(Normal("CamY") + '/')) << file.toStdString();
    if (!moved.contains(file))
      next = file;
  }
  const std::vector<Mark> cutMarks = MarksOf(cut), nextMarks = MarksOf(next);
  ASSERT_FALSE(cutMarks.empty());
  ASSERT_FALSE(nextMarks.empty()) << next.toStdString();
  EXPECT_EQ(nextMarks.front().frame, cutMarks.back().frame + 1);

  // The alarm recording goes on in the new folder for the rest of its minute.
  EXPECT_TRUE(alarmFiles("Gatehouse").isEmpty());
  ASSERT_TRUE(WaitUntil(
      [&] { return alarmFiles("CamY").size() == 2 && MarksOf(alarmFiles("CamY")[1]).size() >= 3; },
      kWaitMs))
      << alarmFiles("CamY").join(", ").toStdString();
  EXPECT_TRUE(FileBytes(alarmFiles("CamY")[0]).startsWith(alarmBefore));
  EXPECT_EQ(device_->GetAlarmRecordState(3), 1);
  // The stop rows of the rename name the files where they lie now.
  const QString renamed = " (" + RecordStopText(RecordStop::Rename) + ")";
  EXPECT_EQ(rows.filter(": " + cut + renamed).size(), 1) << rows.join('\n').toStdString();
  EXPECT_EQ(rows.filter(": " + alarmFiles("CamY")[0] + renamed).size(), 1)
      << rows.join('\n').toStdString();

  // The playback page lists them under the name the device has now.
  UseUser(kUserLevelAdministrator);
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  QComboBox* box = Panel().DeviceBox();
  ASSERT_EQ(box->findText("Gatehouse"), -1);
  const int camY = box->findText("CamY");
  ASSERT_GT(camY, 0);
  const int searches = Panel().Searches();
  box->setFocus();
  while (box->currentIndex() < camY)
    QTest::keyClick(box, Qt::Key_Down);
  ASSERT_TRUE(
      WaitUntil([&] { return Panel().Searches() > searches && !Panel().IsSearching(); }, kWaitMs));
  QStringList listed;
  for (const RecordingItem& item : Panel().Items())
    listed << item.path;
  for (const QString& file : files)
    EXPECT_TRUE(listed.contains(file)) << file.toStdString();
  for (int row = 0; row < int(Panel().Items().size()); ++row)
    EXPECT_EQ(Panel().RowText(row, 0), "CamY");
}

} // namespace
