#pragma once
// The main frame over a simulated device of four channels with its bars clicked as an operator
// does, and a helper that answers the message boxes the clicks open.
#include "DevsimFrameFixture.h"

#include "events/DiskServer.h"
#include "liveview/LiveViewContext.h"
#include "liveview/ShortcutsDlg.h"
#include "shell/ChildView.h"
#include "support/TestPaths.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

// Answers every message box that opens while it lives, with OK or Cancel, and keeps their texts.
class BoxAnswerer {
public:
  explicit BoxAnswerer(int answer = IDOK) {
    QObject::connect(&poll_, &QTimer::timeout, [this, answer] {
      auto* box = qobject_cast<MyMessageBox*>(QApplication::activeModalWidget());
      if (!box)
        return;
      auto* label = qobject_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId));
      texts << (label ? label->text() : QString());
      box->done(answer);
    });
    poll_.start(5);
  }
  QStringList texts;

private:
  QTimer poll_;
};

class LiveBarsTest : public DevsimFrameTest {
protected:
  DevsimOptions Timings() const override { return DevsimOptions{}; }

  void SetUp() override {
    Skin::SetFolder(VZ_SKIN_DIR); // the buttons take their size from their images
    DevsimFrameTest::SetUp();
    if (HasFatalFailure())
      return;
    QDir().mkpath(home.path("rec/"));
    RECORD_CONFIG options;
    options.SwitchTime = 10;
    options.ResSize = 0;
    options.Disk[0] = home.path("rec/");
    TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
    pictures = QDir::cleanPath(LiveViewContext().PictureFolder());
    // A device opens all its channels, not only its first.
    LiveViewContext().DefaultOpenVideo = 0;
  }
  void TearDown() override {
    DevsimFrameTest::TearDown();
    Skin::SetFolder(QString());
  }

  TChildView& View() { return *app.frame->ChildView(); }
  CShortcutsDlg& Bar() { return View().Shortcuts(); }
  CVideoMngDlg& Grid() { return *app.frame->VideoGrid(); }
  void Click(QAbstractButton* button) {
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  void ClickBar(int id) { Click(Bar().Button(id)); }
  void Select(int window) {
    QTest::mouseClick(Window(window), Qt::LeftButton, {}, QPoint(20, 30));
    QCoreApplication::processEvents();
    ASSERT_EQ(Grid().SelectedWindow(), window);
  }
  bool Checked(int id) { return Bar().Button(id)->GetChecked() != 0; }
  bool Records(int ch) { return device_->IsRecording(ch) != 0; }
  void Settle() {
    WaitUntil([] { return false; }, 100);
  }

  QString pictures;
};
