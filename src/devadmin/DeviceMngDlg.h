#pragma once
// The device-management container (dialog 157) with its two groups of pages: 0 devices (the
// device-management tree, the device form and the device-add dialog), 1 alarm linkage; 2 view
// groups, 3 paths, 4 record schedules and plans, 5 users, 6 logs. Pages of later subsystems are
// handed in by the window that owns the container; a page without a widget shows the empty panel.
// It owns the device configuration component, kept hidden, that devices show their setup in.

#include "device/tree/ConfigTreeOwner.h"
#include "platform/WinTypes.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

class CDlgDeviceAdd;
class CPngButton;
class CSetupComponent;
class TConfigTree;
class TServerInfoDlg;

class TDeviceMngDlg : public QWidget, public IConfigTreeOwner {
  Q_OBJECT

public:
  static constexpr UINT IDD = 157;
  static constexpr int kPageCount = 7;
  static constexpr int IDC_TREE = 12028;
  static constexpr int IDC_DEVICE_LIST = 16162;
  static constexpr int IDC_GROUP_LIST = 1282;
  static constexpr int IDC_SETUP = 12532;
  static constexpr int kTreeWidth = 289;

  explicit TDeviceMngDlg(QWidget* parent = nullptr);
  ~TDeviceMngDlg() override;

  // The container takes the page as its child, hidden until its page shows. Page 4 takes the
  // time schedule page; its record plan page comes with SetPlanPage.
  void SetPage(int page, QWidget* widget);
  void SetPlanPage(QWidget* widget);
  // Where the tree's choice goes for the alarm-linkage page (page 1).
  void SetAlarmLinkTarget(std::function<void(CDeviceBase*)> target) {
    m_alarmLinkTarget = std::move(target);
  }
  QWidget* Page(int page) const {
    return page >= 0 && page < kPageCount ? m_pages[size_t(page)] : nullptr;
  }
  void ShowPage(int page);
  static QRect ReadControlRect(const QString& key);

  TConfigTree* Tree() const { return m_tree; }
  TServerInfoDlg* Form() const { return m_form; }
  CDlgDeviceAdd* DeviceAdd() const { return m_deviceAdd; }
  CSetupComponent* SetupComponent() const { return m_setup; }

  // IConfigTreeOwner
  void ShowDevice(CIDevice* device, BOOL area) override;
  void EnableDeviceForm(BOOL enable) override;
  void SetAlarmLinkDevice(CDeviceBase* object) override;
  void MarkSearchResult(const QString& host, int port, int state) override;
  QWidget* ConfigControl() const override;
  int RunAreaDialog(AREA_DIALOG& dialog) override;

  int m_nCurPage = -1;
  int m_nLastLowPage = 0;  // the last page among 0 and 1
  int m_nLastHighPage = 3; // the last page above 1

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void CreateSetupComponent();
  void PlacePages();
  // For runs that drive the page by hand: where each row of the tree is on the screen.
  void TraceTreeRows();

  TConfigTree* m_tree = nullptr;
  TConfigTree* m_previousTree = nullptr;
  TServerInfoDlg* m_form = nullptr;
  CDlgDeviceAdd* m_deviceAdd = nullptr;
  CPngButton* m_deviceButton = nullptr;
  CPngButton* m_groupButton = nullptr;
  CSetupComponent* m_setup = nullptr;
  QWidget* m_planPage = nullptr;
  std::function<void(CDeviceBase*)> m_alarmLinkTarget;
  std::array<QWidget*, kPageCount> m_pages{};
  QImage m_bg;
  QImage m_setupBg;
};
