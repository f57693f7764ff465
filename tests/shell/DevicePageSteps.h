#pragma once
// The device page of the running frame as the operator reaches it: its tab clicked, then an
// object chosen in its tree with the mouse, which fills the form.
#include "devadmin/DeviceMngDlg.h"
#include "device/tree/ConfigTree.h"
#include "shell/ChildView.h"
#include "shell/DlgBottomTool.h"

#include <QTest>
#include <gtest/gtest.h>

inline void ChooseOnDevicePage(TChildView& view, CDeviceBase* object) {
  QTest::mouseClick(&view.BottomTool().Button(TDlgBottomTool::IDC_DEVICE), Qt::LeftButton);
  TConfigTree* tree = view.DeviceMng().Tree();
  HTREEITEM node = tree->FindItemByObject(nullptr, object);
  ASSERT_TRUE(node);
  tree->scrollToItem(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
  ASSERT_EQ(TBaseTree::ItemObject(tree->GetCurrentItem()), object);
}
