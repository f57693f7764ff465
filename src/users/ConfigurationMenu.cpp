/*
 * Offers export and import of the configuration in a popup menu and carries out the chosen
 * command. Open leads through Track to Run, which calls Export or Import. Export gathers copies in
 * a temporary folder, then asks for the archive file and packs them; Import asks for a file and
 * leaves unpacking and checking to UnzipDir. Results are shown through ShowConfigInfo.
 */
#include "users/ConfigurationMenu.h"

#include "device/TreeContext.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/XmlDom.h"
#include "platform/DbConnection.h"
#include "platform/Folders.h"
#include "platform/Format.h"
#include "users/ConfigArchive.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// A failure is shown with its reason and kept in the operation log: the notice is gone soon.
void ShowConfigInfo(int text, const QString& detail = {}) {
  const TTreeContext& context = TreeContext();
  if (context.ShowInfo)
    context.ShowInfo(GetLanText(text), detail);
  // Without a detail nothing is logged, so a failure that should stay on record must bring its
  // reason.
  if (!detail.isEmpty() && context.WriteLog)
    context.WriteLog(GetLanText(text) + u'\n' + detail, 1, 10003);
}

bool CopyOrTrace(const QString& source, const QString& target) {
  // QFile::copy does not overwrite, so an earlier target has to go first; if the copy then fails,
  // that target is lost.
  QFile::remove(target);
  if (QFile::copy(source, target))
    return true;
  DebugTrace(u"Coypfile %s failed\n", source);
  return false;
}

// The database as one consistent file: the copy is taken inside a read transaction, which keeps
// every writer out until it is done.
bool CopyDatabase(const QString& target) {
  const std::shared_ptr<db::Connection> connection = AppConnection();
  if (!connection) {
    DebugTrace(u"Coypfile %s failed\n", Folders::ProgramPath(QStringLiteral("SoftData.ini")));
    return false;
  }
  db::Transaction transaction(*connection);
  // A deferred SQLite transaction takes its read lock at the first read, not at its begin. The
  // count is not used; the query has to run before the copy to hold writers off.
  connection->Query(QStringLiteral("select count(*) from sqlite_master"));
  const bool copied = CopyOrTrace(connection->Path(), target);
  // Ends the read lock, so it must follow the copy; there is nothing to commit.
  transaction.Rollback();
  return copied;
}

// Names this program folder on the copy's root, so that the import can re-point the paths stored
// inside it. A copy whose bytes do not all decode is left as it is: a save would set them aside.
void MarkExportedFolder(const QString& copy) {
  CXmlDocument doc;
  bool lossless = false;
  // The steps run left to right and stop at the first failure, so SaveFile is reached only with
  // the attribute set. A failure is traced and does not stop the export.
  if (!LoadXmlDocument(doc, true, copy.toUtf8(), &lossless) || !lossless ||
      !doc.GotoElement(doc.Element(0).firstChild) ||
      !doc.SetAttribute(QLatin1String(kExportedFolderAttribute), Folders::ProgramDir()) ||
      !doc.SaveFile(copy))
    DebugTrace(u"Export: %s does not name its program folder\n", copy);
}

} // namespace

// Returns an empty string when the folder is complete, otherwise the first problem. Settings and
// database end the collection at once when they fail; a picture failure lets the remaining
// pictures be tried first.
QString CollectConfiguration(const QString& folder) {
  QDir().mkpath(folder);
  if (!CopyOrTrace(Folders::FindFile(QStringLiteral("Systemcfg.xml")), folder + "/Systemcfg.xml"))
    return GetLanText(13718);
  MarkExportedFolder(folder + "/Systemcfg.xml");
  if (!CopyDatabase(folder + "/SoftData.ini"))
    return GetLanText(13719);
  QString problem;
  const QString maps = folder + "/Map";
  QDir().mkpath(maps);
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [MapMng] order by MapID asc"));
  const bool any = !rs.IsEOF();
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const QString path = VariantToString(rs.Field("MapPath"));
    const QFileInfo picture(QString(path).replace(u'\\', u'/'));
    // A path that names no existing file is skipped without a problem. The test of problem stands
    // last so that copying goes on after an earlier failure while the first message is kept.
    if (!path.isEmpty() && picture.isFile() &&
        !CopyOrTrace(picture.filePath(), maps + u'/' + picture.fileName()) && problem.isEmpty())
      problem = QStringLiteral("%1: %2").arg(GetLanText(13721), picture.filePath());
  }
  if (!any)
    QDir().rmdir(maps);
  return problem;
}

namespace ConfigurationMenu {

bool Allowed() { return TreeContext().HasRight(kRight) && TreeContext().IsAdministrator(); }

void Refuse() { MyMessageBox::Show(GetLanText(10616), GetLanText(10292), 0); }

UINT Track(QWidget* button) {
  if (!button)
    return 0;
  // Opens 100 pixels left of the button, at its lower edge: a button at (600, 20) with height 30
  // gives (500, 50).
  const QPoint at = button->mapToGlobal(QPoint(-100, button->height()));
  CMyMenu menu(130, 25, button);
  // The menu receives the addresses of these items, so they must outlive TrackPopupMenu.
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

// TRUE means the command was one of these two, even if it was refused, cancelled or failed.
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
  // "backup" becomes "backup.conf", while "site.v2" already has a suffix and stays. A cancelled
  // dialog stays empty, which callers take as the sign to stop.
  if (save && !path.isEmpty() && QFileInfo(path).suffix().isEmpty())
    path += QStringLiteral(".conf");
  return path;
}

void Export(const ArchiveChooser& choose) {
  // Deletes the copied settings and database on every return, so packing must finish within this
  // function.
  QTemporaryDir work(ConfigWorkFolderTemplate(Folders::ProgramDir(), "export"));
  if (!work.isValid()) {
    ShowConfigInfo(10886, work.errorString());
    return;
  }
  // zipDir names the entries after this last folder part, and the import accepts no other top
  // folder.
  const QString folder = work.path() + u'/' + QString::fromLatin1(kConfigFolderName);
  // An archive without the settings or the database would be no configuration to import.
  if (const QString problem = CollectConfiguration(folder); !problem.isEmpty()) {
    ShowConfigInfo(10886, problem);
    return;
  }
  const QString archive = choose(true);
  if (archive.isEmpty())
    return;
  QString reason;
  if (zipDir(folder, archive, &reason))
    ShowConfigInfo(10885);
  else
    ShowConfigInfo(10886, FormatText(u"%s: %s (%s)", GetLanText(13720), archive, reason));
}

void Import(const ArchiveChooser& choose) {
  const QString archive = choose(false);
  if (archive.isEmpty())
    return;
  QString reason;
  // Success means the unpacked folder is in place for the next start; nothing is reloaded here.
  if (UnzipDir(archive, Folders::ProgramDir(), &reason)) {
    ShowConfigInfo(10872);
    MyMessageBox::Show(GetLanText(10873), GetLanText(10292), 0);
  } else {
    ShowConfigInfo(10874, reason);
  }
}

} // namespace ConfigurationMenu
