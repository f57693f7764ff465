#include "users/ConfigurationMenu.h"

#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "platform/Folders.h"
#include "users/ConfigArchive.h"
#include "users/SettingManagerDlg.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

namespace {

void ShowConfigInfo(int text, const QString& detail = {}) {
  if (TreeContext().ShowInfo)
    TreeContext().ShowInfo(GetLanText(text), detail);
}

} // namespace

namespace ConfigurationMenu {

bool Allowed() { return TreeContext().HasRight(kRight) && TreeContext().IsAdministrator(); }

void Refuse() { MyMessageBox::Show(GetLanText(10616), GetLanText(10292), 0); }

UINT Track(QWidget* button) {
  if (!button)
    return 0;
  const QPoint at = button->mapToGlobal(QPoint(-100, button->height()));
  CMyMenu menu(130, 25, button);
  MenuItemData exportItem(GetLanText(10795), kMenuItemNormal);
  MenuItemData importItem(GetLanText(10796), kMenuItemNormal);
  menu.AppendMenu(MF_OWNERDRAW, kExport, &exportItem);
  menu.AppendMenu(MF_OWNERDRAW, kImport, &importItem);
  return menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x(), at.y());
}

void Open(QWidget* button, const ArchiveChooser& choose) {
  if (!Allowed())
    Refuse();
  else
    Run(Track(button), choose);
}

BOOL Run(UINT command, const ArchiveChooser& choose) {
  if (command != kExport && command != kImport)
    return FALSE;
  // Checked again here: the commands carry every password of the installation.
  if (!Allowed())
    Refuse();
  else if (command == kExport)
    Export(choose);
  else
    Import(choose);
  return TRUE;
}

QString ChooseArchiveFile(QWidget* owner, bool save) {
  const QString filter = QStringLiteral("conf(*.conf)");
  const QString proposed = Folders::ProgramPath(QStringLiteral("SysConfig.conf"));
  QString path = save ? QFileDialog::getSaveFileName(owner, QString(), proposed, filter)
                      : QFileDialog::getOpenFileName(owner, QString(), proposed, filter);
  if (save && !path.isEmpty() && QFileInfo(path).suffix().isEmpty())
    path += QStringLiteral(".conf");
  return path;
}

void Export(const ArchiveChooser& choose) {
  QTemporaryDir work(ConfigWorkFolderTemplate(Folders::ProgramDir(), "export"));
  if (!work.isValid()) {
    ShowConfigInfo(10886, work.errorString());
    return;
  }
  const QString folder = work.path() + u'/' + QString::fromLatin1(kConfigFolderName);
  CollectConfiguration(folder);
  const QString archive = choose(true);
  if (archive.isEmpty())
    return;
  ShowConfigInfo(zipDir(folder, archive) ? 10885 : 10886);
}

void Import(const ArchiveChooser& choose) {
  const QString archive = choose(false);
  if (archive.isEmpty())
    return;
  QString reason;
  if (UnzipDir(archive, Folders::ProgramDir(), &reason)) {
    ShowConfigInfo(10872);
    MyMessageBox::Show(GetLanText(10873), GetLanText(10292), 0);
  } else {
    ShowConfigInfo(10874, reason);
  }
}

} // namespace ConfigurationMenu
