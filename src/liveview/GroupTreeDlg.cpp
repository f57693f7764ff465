#include "liveview/GroupTreeDlg.h"

#include "device/ObjectRegistry.h"
#include "device/tree/DlgDev.h"
#include "widgets/SkinLayout.h"

#include <QPainter>

#include <algorithm>

CGroupTreeDlg::CGroupTreeDlg(QWidget* parent)
    : QWidget(parent), m_background(Skin::MainPath("ServerTreeBk.bmp")) {}

CGroupTreeDlg::~CGroupTreeDlg() {
  if (GetGroupTreeDlg() == this)
    RegisterGroupTreeDlg(nullptr, nullptr);
}

void CGroupTreeDlg::AddChannelToGroup(int groupId, UINT channelId) {
  m_groups[groupId].push_back(channelId);
}

std::vector<UINT> CGroupTreeDlg::GroupChannels(int groupId) const {
  const auto found = m_groups.find(groupId);
  return found == m_groups.end() ? std::vector<UINT>{} : found->second;
}

void CGroupTreeDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawTiledPixmap(rect(), m_background);
}

BOOL CGroupTreeDlg::IsChannelInGroup(UINT channelId) {
  return std::any_of(m_groups.begin(), m_groups.end(), [channelId](const auto& group) {
    return std::find(group.second.begin(), group.second.end(), channelId) != group.second.end();
  });
}

void CGroupTreeDlg::RemoveChannelFromGroups(UINT channelId) {
  for (auto& [id, channels] : m_groups)
    std::erase(channels, channelId);
}

void InstallDevicePanelGroups() {
  CDlgDev::SetGroupPanelFactory([](QWidget* parent) {
    auto* panel = new CGroupTreeDlg(parent);
    RegisterGroupTreeDlg(panel);
    return panel;
  });
}
