#pragma once
// The button strip of the child view (dialog 322) across its width, between the title panel and
// the device-management container. It holds two sets and shows one: the live set (connect,
// disconnect, the thirteen layouts, full screen, sequence ...) and the tabs of the management
// pages. The child view shows the strip only on its management pages, so what the operator sees
// is the tabs; the live set is wired all the same.

#include "platform/WinTypes.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <map>

class CPngButton;

class TPreviewToolDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 322;
  static constexpr int IDC_CONNECT = 16355;
  static constexpr int IDC_DISCONNECT = 16035;
  static constexpr int IDC_DISCONNECT_ALL = 16250;
  static constexpr int IDC_LINE = 16038;
  static constexpr int IDC_FULL_WINDOW = 1546;
  static constexpr int IDC_SEQUENCE = 1545;
  static constexpr int IDC_MULTI_MONITOR = 1544;
  static constexpr int IDC_GROUP_TALK = 16235;
  static constexpr int IDC_DEVICE = 16162;
  static constexpr int IDC_ALARMLINK = 16221;
  static constexpr int IDC_GROUP = 1282;
  static constexpr int IDC_OPTION = 16214;
  static constexpr int IDC_RECORD = 16169;
  static constexpr int IDC_USER = 16222;
  static constexpr int IDC_LOG = 16199;

  explicit TPreviewToolDlg(QWidget* parent = nullptr);

  // Images, tips, captions and the stored page; called once by the owner.
  void OnInitDialog();
  void ShowPage(int page);
  int Page() const { return m_nPage; }
  CPngButton* Button(int id) const;
  void OnButton(int id);
  // Shows a page of the child view's management container; false when the user may not open it,
  // and then no tab changes its mark.
  std::function<bool(int page)> ShowManagementPage;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void ClearMarks();
  void Mark(int id);
  void ApplyLayout();

  std::map<int, CPngButton*> m_buttons;
  QImage m_background;
  int m_nPage = 0;
  bool m_initialised = false;
};
