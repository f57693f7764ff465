#pragma once
// The playback page over the recordings of a simulated device: the panel of the main window's
// child view, reached through its tab, with a logged-in user of the test's choosing.
#include "LocalRecordingFixture.h"

#include "events/PlayBackOcx.h"
#include "events/PlaybackVideoArea.h"
#include "foundation/LanTable.h"
#include "shell/ChildView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

class PlaybackPanelTest : public LocalRecordingTest {
protected:
  CPlayBackOcx& Panel() const { return *app.frame->ChildView()->Playback(); }

  // A user of the level (1 administrator) that the panel serves from now on; the user's id.
  int UseUser(int level) {
    const int id = int(ExecuteInsert("insert into UserList(UserName,UserLevel) values(?,?)",
                                     {QString("user%1").arg(++users_), level}));
    Panel().SetUserID(id);
    return id;
  }
  // Opens the playback page (or enters it again) and waits for the list of its search.
  void OpenPage() {
    TDlgBottomTool& bar = app.frame->ChildView()->BottomTool();
    if (bar.CurrentPage() == 1)
      bar.Button(TDlgBottomTool::IDC_LIVE).click();
    const int searches = Panel().Searches();
    bar.Button(TDlgBottomTool::IDC_PLAYBACK).click();
    ASSERT_EQ(bar.CurrentPage(), 1) << app.messages.join('\n').toStdString();
    ASSERT_TRUE(Panel().isVisibleTo(app.frame));
    ASSERT_TRUE(WaitUntil([&] { return Panel().Searches() > searches && !Panel().IsSearching(); },
                          kWaitMs));
  }
  void ClickRow(int row) {
    QTableView* list = Panel().List();
    const QModelIndex index = list->model()->index(row, 0);
    ASSERT_TRUE(index.isValid());
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
  }
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  bool StateIs(RecordPlayer::State state) const { return Panel().PlayState() == state; }

  int users_ = 0;
};

// The visible top-level window of type T (a dialog, a message box) once one shows; null when none
// does in time.
template <class T> T* ShownWindow(int timeoutMs = kWaitMs) {
  T* shown = nullptr;
  WaitUntil(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            shown = t;
        return shown != nullptr;
      },
      timeoutMs);
  return shown;
}

// The picture of frame index of a recording, as the file holds it.
inline QImage FrameOf(const QString& file, int index) {
  RecordFileReader reader;
  QString error;
  QByteArray payload;
  bool key = false;
  if (!reader.Open(file, &error))
    return {};
  for (int i = 0; i <= index; ++i)
    if (!reader.Next(&payload, &key, &error))
      return {};
  return QImage::fromData(payload, "JPEG");
}
