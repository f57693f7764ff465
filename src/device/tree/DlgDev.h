#pragma once
// The device panel on the right of the main window: two tab buttons on top, one for the device
// list and one for the group list, and below them either the main device tree or the view-group
// panel. It creates the main device tree and registers it, so the rest of the system reaches the
// tree through the registry.
//
// The view-group panel belongs to the live view, which installs the factory that builds it (and
// registers it); without one the group tab shows an empty panel.

#include "device/tree/QelTree.h"
#include "widgets/PngButton.h"
#include "widgets/SkinDialog.h"

#include <QImage>

#include <functional>

class CDlgDev : public CSkinDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 133;
  static constexpr UINT IDC_DEVICE_TREE = 252;
  static constexpr int IDC_DEVICE_TAB = 16162;
  static constexpr int IDC_GROUP_TAB = 1282;
  static constexpr UINT IDD_GROUP_PANEL = 227;
  // The strip above the two children.
  static constexpr int kTabStripHeight = 35;

  using GroupPanelFactory = std::function<QWidget*(QWidget* parent)>;
  static void SetGroupPanelFactory(GroupPanelFactory factory);

  explicit CDlgDev(QWidget* parent = nullptr);

  BOOL OnInitDialog() override;

  TQelTree& DeviceTree() { return m_tree; }
  QWidget* GroupPanel() const { return m_groupPanel; }
  CPngButton& DeviceTab() { return m_deviceTab; }
  CPngButton& GroupTab() { return m_groupTab; }

  void ShowDeviceList();
  void ShowGroupList();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void PlaceTab(CPngButton& tab, const char* key);
  void ShowTab(bool groups);

  TQelTree m_tree;
  QWidget* m_groupPanel = nullptr; // a child of the panel
  CPngButton m_deviceTab;
  CPngButton m_groupTab;
  QImage m_background;
};
