#pragma once
// The snapshot preview: a frame window of its own with a toolbar (fit, zoom out, zoom in, print)
// over one picture view. The main window opens one for every snapshot it shows; it deletes
// itself when closed.

#include <QMainWindow>

class CPreShowView;
class QAction;
class QToolBar;

class CPreview : public QMainWindow {
  Q_OBJECT

public:
  static constexpr int kToolbarId = 293;
  static constexpr int kViewId = 0xE900;

  explicit CPreview(QWidget* parent = nullptr);

  // 1 when the view shows the picture of the file, else 0; the caller repaints the frame.
  int LoadPicture(const QString& file);
  CPreShowView* View() const { return m_view; }
  QToolBar* ToolBar() const { return m_toolBar; }
  // The toolbar's button of a command (112, 113, 114, 57607).
  QAction* Action(unsigned command) const;

private:
  void UpdateCommandState();

  CPreShowView* m_view = nullptr;
  QToolBar* m_toolBar = nullptr;
};
