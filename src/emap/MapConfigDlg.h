#pragma once
// CMapConfigDlg: creates, edits or shows one map: its name, its picture and its parent. A newly
// chosen picture is copied into the program folder's map folder under a name of its own, and the
// map's row points at the copy.
//
// OK keeps the dialog open with a message when the name is empty, too long or taken by a sibling,
// when no picture is chosen, when the picture does not open, or when its copy fails; nothing is
// written then.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

#include <functional>

class CShowStaic;
class QLineEdit;
class QPushButton;

class CMapConfigDlg : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 170;
  enum Mode { New = 0, Edit = 1, View = 2 };

  explicit CMapConfigDlg(QWidget* parent = nullptr);

  // Set by the caller before DoModal.
  int m_nMode = New;
  int m_nMapID = -1;
  int m_nParentMapID = -1;
  QString m_strParentName = QStringLiteral("MapRoot");
  QString m_strMapName;
  QString m_strPicPath;

  // After OK: the picture path the map's row holds, and the MapID of a new map.
  QString MapPath() const { return m_mapPath; }
  int NewMapID() const { return m_newMapID; }
  // The validation message last shown (a language text id, 0 for none).
  int MessageTextId() const { return m_messageId; }

  // The file chooser of the browse button; a test replaces it. Empty: nothing chosen.
  std::function<QString(QWidget* parent)> ChoosePicture;

  int DoModal();
  QWidget* GetDlgItem(int id) const;
  void OnBrowse();
  void OnOK();

  void accept() override { OnOK(); }
  void reject() override { done(IDCANCEL); }

private:
  void OnInitDialog();
  void ShowPreview(const QString& path);
  bool Refuse(int textId, int captionId);
  // The path the row will hold; empty with a message shown when the picture cannot go there.
  QString StoredPicturePath();

  QLineEdit* m_picPath;
  QLineEdit* m_name;
  QLineEdit* m_parent;
  QPushButton* m_browse;
  CShowStaic* m_preview;
  QString m_copyName;
  QString m_mapPath;
  int m_newMapID = -1;
  int m_messageId = 0;
};
