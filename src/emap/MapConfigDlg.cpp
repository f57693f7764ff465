/*
 * Runs the modal form that adds, changes or shows one row of the map table. DoModal fills the
 * controls from the members the caller has set, so these must be set first. Picking a picture
 * changes only the controls, the preview and m_copyName. OnOK then checks the input, lets
 * StoredPicturePath copy a new picture, writes the row and updates the result members last, so a
 * refused attempt leaves the caller's strings as they were.
 */
#include "emap/MapConfigDlg.h"

#include "emap/MapRecords.h"
#include "emap/MapTreeRules.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "foundation/TypedName.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "users/UserDialogs.h"
#include "widgets/ColorStatic.h"
#include "widgets/ShowStaic.h"

#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString PickPicture(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, GetLanText(10066), QString(),
                                      QStringLiteral("BMP image,JPEG image(*.bmp *.jpg)"));
}

// Asks for the format and size without decoding the whole image. A size the reader cannot tell is
// an invalid QSize, which counts as empty and refuses the file as well.
bool IsReadablePicture(const QString& path) {
  QImageReader reader(path);
  return reader.canRead() && !reader.size().isEmpty();
}

// The names of the other maps below the parent.
QStringList SiblingNames(int parentMapId, int mapId) {
  QStringList names;
  // The map's own row is skipped by MapID, so an edit that keeps the name does not collide with
  // itself.
  for (const MapRow& row : ReadMapRows())
    if (row.ParentMapID == parentMapId && row.MapID != mapId)
      names << row.MapName;
  return names;
}

} // namespace

CMapConfigDlg::CMapConfigDlg(QWidget* parent)
    : CFramedDialog(parent), ChoosePicture(PickPicture),
      m_picPath(CreateControl<QLineEdit>(this, 1119)), m_name(CreateControl<QLineEdit>(this, 1151)),
      m_parent(CreateControl<QLineEdit>(this, 1111)), m_browse(MakeButton(this, 1149, 10461)),
      m_preview(CreateControl<CShowStaic>(this, 1245)) {
  setObjectName(QStringLiteral("CMapConfigDlg"));
  setModal(true);
  resize(570, 300);
  m_picPath->setReadOnly(true);
  m_parent->setReadOnly(true);
  // QLineEdit applies this limit to setText too, so a name proposed from a picture can be cut
  // here. OnOK still judges the final text with JudgeMapName.
  m_name->setMaxLength(NameEditLength(kMapNameMax));
  auto* ok = MakeButton(this, IDOK, 10293);
  auto* cancel = MakeButton(this, IDCANCEL, 10294);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  const QRect area = ClientArea();
  const int x = area.left() + 16, y = area.top() + 18;
  const struct {
    QWidget* widget;
    QRect rect;
  } places[] = {{MakeLabel(this, 1208, 10449), {x, y, 136, 24}},
                {m_name, {x + 140, y, 170, 24}},
                {MakeLabel(this, 1193, 10460), {x, y + 40, 136, 24}},
                {m_parent, {x + 140, y + 40, 170, 24}},
                {MakeLabel(this, 1239, 10448), {x, y + 80, 136, 24}},
                {m_picPath, {x + 140, y + 80, 170, 24}},
                {m_browse, {x + 230, y + 114, 80, 26}},
                {m_preview, {x + 328, y, 206, 180}},
                {ok, {x + 346, y + 206, 88, 28}},
                {cancel, {x + 446, y + 206, 88, 28}}};
  for (const auto& place : places)
    place.widget->setGeometry(place.rect);
}

QWidget* CMapConfigDlg::GetDlgItem(int id) const { return FindDlgItem(this, id); }

int CMapConfigDlg::DoModal() {
  OnInitDialog();
  DebugTrace(u"CMapConfigDlg: shown (mode %d)\n", m_nMode);
  return exec();
}

void CMapConfigDlg::OnInitDialog() {
  setWindowTitle(GetLanText(m_nMode == Edit ? 10213 : 10447));
  m_parent->setText(m_strParentName);
  m_picPath->setText(m_strPicPath);
  m_name->setText(m_strMapName);
  // A new map replaces the caller's name with one proposed from the number of rows in the table,
  // and starts without a preview. Edit and View show the picture they were given.
  if (m_nMode == New)
    m_name->setText(NewMapName(GetRecordCount(QStringLiteral("SELECT * FROM [MapMng]"))));
  else
    ShowPreview(m_strPicPath);
  if (m_nMode == View)
    for (QWidget* control : {static_cast<QWidget*>(m_browse), static_cast<QWidget*>(m_parent),
                             static_cast<QWidget*>(m_picPath), static_cast<QWidget*>(m_name)})
      control->setEnabled(false);
  m_name->setFocus();
}

void CMapConfigDlg::ShowPreview(const QString& path) {
  m_preview->SetImage(path, TRUE, TRUE, RGB(240, 240, 240));
  m_preview->update();
}

void CMapConfigDlg::OnBrowse() {
  // An empty std::function would throw when called, so a missing chooser counts as a cancelled
  // choice.
  const QString path = ChoosePicture ? ChoosePicture(this) : QString();
  if (path.isEmpty()) {
    DebugTrace(u"CMapConfigDlg: no picture chosen\n");
    return;
  }
  m_picPath->setText(path);
  // Overwrites a name already typed: each pick proposes the name again from the picture.
  m_name->setText(MapNameFromPicture(path));
  // The copy's name is fixed at the pick and kept. If OK is refused and pressed again, the same
  // file is replaced instead of a second copy being added under a later tick.
  m_copyName = MapPictureCopyName(path, Clock::instance().tickMs());
  ShowPreview(path);
  DebugTrace(u"CMapConfigDlg: picture chosen\n");
}

// Records the text id for MessageTextId and shows the box. The result is constantly false; callers
// drop it and leave by their own return.
bool CMapConfigDlg::Refuse(int textId, int captionId) {
  m_messageId = textId;
  ShowTextBox(textId, captionId, 0, this);
  return false;
}

// Gives the path for the row and copies the picture only if it differs from the stored one. An
// edit that changes just the name therefore neither opens nor copies the file. For a new map the
// stored path is empty, and OnOK has already refused an empty choice, so a new map's picture goes
// through the copy.
QString CMapConfigDlg::StoredPicturePath() {
  const QString chosen = m_picPath->text();
  const QString stored =
      m_nMode == New ? QString() : GetFieldTextByKey("MapMng", "MapPath", "MapID", m_nMapID);
  if (chosen == stored)
    return stored;
  if (!IsReadablePicture(chosen)) {
    Refuse(11380, 10122);
    return QString();
  }
  // Reached without a pick when the path set by the caller differs from the one in the row.
  if (m_copyName.isEmpty())
    m_copyName = MapPictureCopyName(chosen, Clock::instance().tickMs());
  const QString folder = MapPictureFolder(Folders::ProgramDir());
  const QString copy = folder + m_copyName;
  // QFile::copy neither creates missing folders nor overwrites a file, so the folder is made and
  // an older copy removed beforehand.
  CreatePathDirectories(folder);
  if (QFile::exists(copy))
    QFile::remove(copy);
  if (!QFile::copy(chosen, copy)) {
    Refuse(11381, 10122);
    return QString();
  }
  return copy;
}

// The checks run from the text fields to the table and then to the file system, so a refused name
// never causes a picture to be copied. The row is written only once its final path is known.
void CMapConfigDlg::OnOK() {
  if (m_nMode == View) {
    done(IDOK);
    return;
  }
  m_messageId = 0;
  const QString name = m_name->text();
  if (name.isEmpty())
    return void(Refuse(10120, 10122));
  if (const MapNameRefusal refusal = JudgeMapName(name); refusal.text)
    return void(Refuse(refusal.text, refusal.caption));
  if (m_picPath->text().isEmpty())
    return void(Refuse(10121, 10122));
  // An edited map is left out of the comparison by its MapID. A new one passes -2, so whatever
  // m_nMapID holds plays no part.
  if (!IsSiblingNameUnique(SiblingNames(m_nParentMapID, m_nMode == Edit ? m_nMapID : -2), name))
    return void(Refuse(10844, 10122));
  const QString path = StoredPicturePath();
  if (path.isEmpty())
    return;
  if (m_nMode == New) {
    m_newMapID = InsertMapRow(name, m_nParentMapID, path);
    // A negative id means the insert failed. The dialog stays open and the result strings below
    // keep their old values.
    if (m_newMapID < 0)
      return;
  } else if (!UpdateMapRow(m_nMapID, name, path)) {
    return;
  }
  m_strMapName = name;
  // This keeps the path shown in the field, while m_mapPath holds the one written to the row.
  // After a new pick the first is the source file and the second its copy.
  m_strPicPath = m_picPath->text();
  m_mapPath = path;
  done(IDOK);
}
