#pragma once
// The fixture of the device-tree tests: a seeded database in a program folder of its own, the
// language tables, the generated skin, a device cache, and the user and preview mode the trees
// read. Rows are added with the helpers; the tree is built by the test.

#include "adapters/AdapterDevice.h"
#include "adapters/DeviceEvents.h"
#include "device/DeviceCache.h"
#include "device/HostClassifier.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/QelTree.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "platform/Folders.h"
#include "shell/LocalDatabase.h"
#include "support/TempHome.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/SkinLayout.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

class TreeFixture : public testing::Test {
protected:
  void SetUp() override {
    CLanTable::Global().Load("LanTable-en.xml");
    COperationTable::Global().Load("OperationTable-en.xml");
    Skin::SetFolder(VZ_SKIN_DIR);
    LocalDatabaseOptions options;
    options.programDir = home.dir();
    options.scriptPath = QString(VZ_RESOURCE_DIR) + "/SoftData_en.ini";
    options.password = "test";
    options.localAddress = "127.0.0.1";
    LocalDatabase db = OpenLocalDatabase(options);
    ASSERT_TRUE(db.connection);
    SetAppConnection(db.connection);
    // The devices of the adapter layer, as in the program; they log in only once a main window
    // is published.
    InstallAdapterDevices();
    cache = std::make_unique<TDeviceCache>();
    RegisterDeviceCache(cache.get());
    TTreeContext& context = TreeContext();
    context.UserID = 1;
    context.UserLevel = kUserLevelAdministrator;
    context.UserRights = 0x7FFF;
    context.PreviewMode = kPreviewSingle;
    // No network in these tests: names never resolve unless a test says so.
    SetHostServices({[](const QString&) { return false; }, {}, {}});
  }

  void TearDown() override {
    tree.reset();
    cache.reset();
    SetAppConnection(nullptr);
    RegisterMainWindow(HWND());
    TDeviceCache::SetDeviceMaker(nullptr);
    TDeviceCache::SetDeviceDisconnector(nullptr);
    SetChannelIdLookup(nullptr);
    SetHostServices({});
    Skin::SetFolder(QString());
    TTreeContext& context = TreeContext();
    context.WriteLog = nullptr;
    context.ShowInfo = nullptr;
    context.FindMapVideoWnd = nullptr;
    context.CloseMapVideoWnd = nullptr;
  }

  int AddArea(const QString& name, int parent = 0) {
    return int(
        ExecuteInsert("insert into AreaMng(AreaName,ParentAreaID) values(?,?)", {name, parent}));
  }
  int AddDevice(int area, const QString& name, int type, const QString& host, int port = 8200,
                int channels = 0) {
    return int(ExecuteInsert("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,"
                             "ChannelNum,LoginName,LoginPsw,RingTime) values(?,?,?,?,?,?,?,?,?,?)",
                             {area, name, host, port, 80, type, channels, "admin", "pw", 30}));
  }
  int AddChannel(int dev, int number, const QString& name) {
    return int(ExecuteInsert("insert into ChannelMng(DevID,ChNo,ChName,StreamType) values(?,?,?,?)",
                             {dev, number, name, 0}));
  }
  void Assign(int user, int type, int id) {
    ExecuteInsert("insert into DeviceAssignInfo(UserID,DevType,DevID,ParentID) values(?,?,?,?)",
                  {user, type, id, 0});
  }

  TQelTree& MakeTree() {
    tree = std::make_unique<TQelTree>();
    tree->resize(260, 320);
    EXPECT_TRUE(tree->CreateTree(252, nullptr, TRUE));
    RegisterQelTree(tree.get());
    return *tree;
  }

  // "name[image]" of a node and its subtree, children in braces.
  static QString Shape(QTreeWidgetItem* item) {
    QString out = item->text(0) + "[" + QString::number(TBaseTree::GetItemImage(item)) + "]";
    if (item->childCount() == 0)
      return out;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
      children << Shape(item->child(i));
    return out + "{" + children.join(", ") + "}";
  }
  QString TreeShape() const {
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      top << Shape(tree->topLevelItem(i));
    return top.join(" | ");
  }

  QPoint At(QTreeWidgetItem* item) const {
    return item->treeWidget()->visualItemRect(item).topLeft() + QPoint(30, 8);
  }

  // Chooses the command of the popup that opens next, or closes it (0); records its items as
  // "text (grey) (checked)" and its picture.
  void OnNextMenu(UINT command) {
    menuLooked = false;
    QTimer::singleShot(50, [this, command] {
      menuLooked = true;
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu)
        return;
      menuItems.clear();
      for (QAction* action : menu->actions())
        menuItems << (action->isSeparator()
                          ? QString("-")
                          : action->text() + (action->isEnabled() ? "" : " (grey)") +
                                (action->isChecked() ? " (checked)" : ""));
      menuPicture = menu->grab().toImage();
      for (QAction* action : menu->actions())
        if (command && action->data().toUInt() == command)
          return QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
      menu->close();
    });
  }
  // Right-clicks the node and chooses the command from its menu (0: closes it). A menu runs its
  // own loop, so it was handled when the click returns; without one, the look for it must have
  // run before a later menu opens, or it would close that one.
  void ChooseFromMenu(QTreeWidget* t, QTreeWidgetItem* item, UINT command) {
    menuItems.clear();
    OnNextMenu(command);
    t->scrollToItem(item);
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, At(item));
    WaitUntil([this] { return menuLooked; }, kWaitMs);
    QTest::qWait(80);
  }

  // Every entry of the operation log as "type/subtype text".
  void RecordLog() {
    TreeContext().WriteLog = [this](const QString& text, int type, int subType) {
      log << QString("%1/%2 %3").arg(type).arg(subType).arg(text);
    };
  }

  QStringList menuItems;
  QImage menuPicture;
  bool menuLooked = true; // the look for the menu OnNextMenu waits for has run
  QStringList log;
  TempHome home;
  std::unique_ptr<TDeviceCache> cache;
  std::unique_ptr<TQelTree> tree;
};
