#pragma once
// Turns an edit (QLineEdit) or an editable combo box into a search box: while the user types, a
// drop-down list under it (CAutoCompleteList) shows the matching entries; the arrow, page, Home
// and End keys walk the list and copy the entry into the control, and Enter or Escape takes the
// result: a text that ends in "(GlobalID)" selects that object in the main device tree.
//
// Modes (bits): 1 standard (the whole text is searched), 2 separation (the word at the caret is
// searched and replaced), 4 file system (paths are completed from the listing of the typed
// folder), 8 start folder (the candidates are the bare names of one folder), 16 a navigation key
// with an empty text shows every candidate (16 alone is stored as 17), 32 find-all (matching of
// wide texts), 65536 files only, 131072 folders only.
//
// The parent window of the control gets WM_ACEDIT_NOTIFY with the control id as lParam:
// kAcEditTextChanged after every text change, kAcEditEntryTaken after an entry was taken into
// the control. Paths use "/" as their separator.

#include "platform/WinTypes.h"
#include "platform/WindowMessages.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class CAutoCompleteList;
class QComboBox;
class QLineEdit;
class QWidget;

class CAutoCompleteEdit : public QObject, public MessageTarget {
  Q_OBJECT

public:
  enum Mode : int {
    kStandard = 1,
    kSeparation = 2,
    kFileSystem = 4,
    kStartFolder = 8,
    kShowAllOnKey = 16,
    kFindAll = 32,
    kFilesOnly = 65536,
    kFoldersOnly = 131072,
  };
  enum Kind : int { kNone = -1, kEdit = 1, kComboBox = 2 };

  explicit CAutoCompleteEdit(QObject* parent = nullptr);
  ~CAutoCompleteEdit() override;

  // Attaches to the control; Init (or SetMode) then makes it work.
  void SubclassWindow(QWidget* control);
  void Init();
  void SetMode(int mode);
  int GetMode() const { return mode_; }
  int GetKind() const { return kind_; }
  void SetSeparator(const QString& separators, QChar prefix = QChar());

  void AddSearchString(const QString& text);
  void RemoveSearchAll();
  // Replaces the candidates by the texts and sorts them.
  void AddSearchStrings(const QStringList& texts);
  void SetStartDirectory(const QString& folder);

  // Combo-box calls; -1 (or nothing) for an edit control.
  int AddString(const QString& text);
  int SetDroppedWidth(int width);
  int FindString(int start, const QString& text) const;
  int SelectString(int start, const QString& text);
  int ShowDropDown(BOOL show);
  void ResetContent();
  int GetCurSel() const;
  int GetLBText(int index, QString& text) const;

  // Selects the object whose GlobalID stands in the last parentheses of the text.
  virtual void OnSelectResult(const QString& text);
  bool HandleKey(int key, bool fromList);
  int FindSepLeftPos(int position, bool afterPrefix) const;
  int FindSepRightPos(int position) const;
  void ReadDirectory(const QString& path);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  QWidget* GetControl() const { return control_; }
  CAutoCompleteList* GetList() const { return list_.get(); }
  QString GetEditText() const { return editText_; }
  QString GetLastFolder() const { return lastFolder_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void OnTextChanged();
  QLineEdit* Edit() const;
  QComboBox* Combo() const;
  QString WindowText() const;
  void SetWindowText(const QString& text);
  int CaretPos() const;
  void Notify(WPARAM code);
  bool PreTranslateKey(int key);

  std::unique_ptr<CAutoCompleteList> list_;
  QPointer<QWidget> control_;
  QString editText_;
  QString separators_;
  QString lastFolder_;
  QChar prefix_;
  int mode_ = kStandard;
  bool updating_ = false;
  int kind_ = kNone;
};
