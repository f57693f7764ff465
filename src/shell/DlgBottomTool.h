#pragma once
// The navigation strip under the title bar: tab buttons for the live-view, playback, system
// configuration and device pages, and the electronic map's management window, which it owns.
// The playback and map tabs need their rights; without them the user sees the refusal.

#include "platform/WinTypes.h"
#include "users/PageRights.h"
#include "widgets/PngButton.h"

#include <QImage>
#include <QWidget>

#include <functional>

class CDlgMapMng;

class TDlgBottomTool : public QWidget {
public:
  static constexpr UINT IDD = 344;
  static constexpr UINT IDC_ABOUT = 1542;
  static constexpr UINT IDC_LIVE = 16234;
  static constexpr UINT IDC_PLAYBACK = 1548;
  static constexpr UINT IDC_SYSCONFIG = 1549;
  static constexpr UINT IDC_DEVICE = 16240;
  static constexpr UINT IDC_EMAP = 1550;
  static constexpr UINT IDC_EXPORT = 16141;
  // Commands without a control: the device-management container, the advanced parameters,
  // silencing the alarm sound, and one that does nothing.
  static constexpr UINT ID_DEVICE_MANAGER = 32951;
  static constexpr UINT ID_ADVANCED_PARAM = 32970;
  static constexpr UINT ID_NOTHING = 32971;
  static constexpr UINT ID_STOP_ALARM_SOUND = 32972;
  static constexpr int kDeviceManagerRight = GuardOf(GuardedPage::DeviceManager).right;
  static constexpr int kPlaybackRight = GuardOf(GuardedPage::Playback).right;
  static constexpr int kEmapRight = GuardOf(GuardedPage::Map).right;

  explicit TDlgBottomTool(QWidget* parent = nullptr);
  ~TDlgBottomTool() override;

  BOOL OnInitDialog();
  void LayoutButtons();

  void OnLive();
  void OnPlayback();
  void OnSysConfig();
  void OnDevice();
  void OnEmap();
  void OnExport();
  // Runs the command of a button or of the commands above; FALSE for an unknown one.
  BOOL OnCommand(UINT id);

  // Where the pages are shown: the child view's ShowPage.
  std::function<void(int page)> ShowPage;

  int CurrentPage() const { return m_nCurPage; }
  CPngButton& Button(UINT id);
  CDlgMapMng* MapDlg() const { return m_mapDlg; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void SwitchTo(CPngButton& tab, int page);
  // The tab button of a page.
  CPngButton& PageTab(int page);
  void CheckOnly(CPngButton& tab);
  void RunDeviceManager();

  CPngButton m_about;
  CPngButton m_live;
  CPngButton m_playback;
  CPngButton m_sysConfig;
  CPngButton m_device;
  CPngButton m_emap;
  CPngButton m_export;
  CDlgMapMng* m_mapDlg = nullptr;
  QImage m_background;
  QImage m_logo;
  int m_nCurPage = 0;
};

// The device-management container as a modal dialog of its own over the owner's window.
void RunDeviceManagerDialog(QWidget* owner);
// A management page (which the dialog takes) in a modal dialog of its own over the owner's window,
// titled with a language text.
void RunPageDialog(QWidget* owner, int titleId, QWidget* page, QSize size);
