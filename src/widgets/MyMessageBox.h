#pragma once
// The system's modal message box: the caller's text and caption, button texts from the language
// table, and a small set of box types that decide the buttons, their places and the result.
//
//   type 0      one button (text 10293), centred
//   type 1      two buttons (10293 / 10294), centred 60 pixels apart
//   type 3      three buttons (10290 / 10291 / 10294), centred 60 pixels apart
//   type 4      two buttons (10290 / 10291), placed as type 1
//   any other   two buttons (10293 / 10294) where the template puts them
//
// Results: 1 (IDOK) for the left button, 2 (IDCANCEL) for the right one, the Escape key and the
// close box, 7 (IDNO) for the middle button of type 3. The message is wrapped and centred; the box
// grows to its height up to the screen's height, and a longer message scrolls.
//
// Widgets live on the UI thread. Show() may be called from any thread: a worker waits while the UI
// thread shows the box. Notify() never waits, on any thread: its box is not modal.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

#include <QString>

#include <map>

class QLabel;
class QPushButton;

class MyMessageBox : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 255;
  static constexpr int kMessageId = 1277; // the message static
  static constexpr int kNoId = 16071;     // the middle button of type 3

  MyMessageBox(const QString& text, const QString& caption, int type = 0,
               QWidget* parent = nullptr);
  explicit MyMessageBox(QWidget* parent = nullptr);

  // Runs the box modally and returns 1, 2 or 7.
  int DoModal() { return exec(); }

  // The control of a template id (1, 2, kMessageId, kNoId); null for any other.
  QWidget* GetDlgItem(int id) const;
  int BoxType() const { return type_; }

  // Shows a box from any thread and returns its result; a worker thread waits while the UI thread
  // shows it (the UI thread must not be waiting for that worker). 2 when there is no application.
  static int Show(const QString& text, const QString& caption, int type = 0);
  // Queues a one-button box that is not modal for the UI thread and returns at once: one notice
  // per cause, so a notice equal to one that is queued or showing is dropped. Logged as well.
  static void Notify(const QString& text, const QString& caption);
  // Database errors from the helpers, on any thread: a log line and a notice with caption text
  // 10122, so that a failing write never stops the caller (a full disk fails every write).
  static void InstallDbErrorBox();

  void accept() override { done(IDOK); }
  void reject() override { done(IDCANCEL); }

private:
  void OnInitDialog();
  void setTexts();
  void fitToText();
  void layoutButtons();

  QString text_;
  QString caption_;
  int type_ = 0;
  QLabel* message_ = nullptr;
  std::map<int, QPushButton*> buttons_;
};
