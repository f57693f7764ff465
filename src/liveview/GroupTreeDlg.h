#pragma once
// The view groups of the device panel: numbered groups of channels (by ChannelID) that the grid
// can show in turn. So far it holds what the device trees use: whether a channel belongs to any
// group and its removal from every group, on the background of the device trees.

#include "device/TreeLinks.h"

#include <QPixmap>
#include <QWidget>

#include <map>
#include <vector>

class CGroupTreeDlg : public QWidget, public IViewGroups {
  Q_OBJECT

public:
  explicit CGroupTreeDlg(QWidget* parent = nullptr);
  ~CGroupTreeDlg() override;

  void AddChannelToGroup(int groupId, UINT channelId);
  std::vector<UINT> GroupChannels(int groupId) const;

  BOOL IsChannelInGroup(UINT channelId) override;
  void RemoveChannelFromGroups(UINT channelId) override;

protected:
  // The device trees' background, so the device panel's tabs show one kind of page.
  void paintEvent(QPaintEvent* event) override;

private:
  std::map<int, std::vector<UINT>> m_groups;
  QPixmap m_background;
};

// Makes the device panel build its group tab as this panel, registered as the view-group panel.
void InstallDevicePanelGroups();
