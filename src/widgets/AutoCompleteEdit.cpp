/*
 * Joins a line edit or an editable combo box to its drop-down list. Init finds the kind of
 * control, connects its text signal and installs the event filter; until then kind_ is kNone and
 * most calls do nothing. Typed text reaches OnTextChanged, which chooses by mode what the list
 * searches for, while keys pass through eventFilter and PreTranslateKey to HandleKey, which writes
 * the chosen entry back. A click in the list enters by WindowProc and takes the same path as a
 * key. updating_ is set during such a write, so that the changed text starts no new search.
 */
#include "widgets/AutoCompleteEdit.h"

#include "device/DeviceBase.h"
#include "foundation/DebugTrace.h"
#include "foundation/LeadingNumber.h"
#include "widgets/AutoCompleteList.h"
#include "widgets/ControlWindow.h"
#include "widgets/WidgetMessages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

bool IsNavigationKey(int key) {
  switch (key) {
  case Qt::Key_Down:
  case Qt::Key_Up:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_Home:
  case Qt::Key_End: return true;
  default: return false;
  }
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
bool IsEnterOrEscape(int key) { return IsEnter(key) || key == Qt::Key_Escape; }

// Ties the wait cursor to a scope, so that every early return of the function using it restores
// the old cursor.
struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

CAutoCompleteEdit::CAutoCompleteEdit(QObject* parent) : QObject(parent) {}

CAutoCompleteEdit::~CAutoCompleteEdit() {
  DetachMessages();
  // control_ is a QPointer and turns null when the control is destroyed first; then there is no
  // filter left to remove.
  if (control_)
    control_->removeEventFilter(this);
}

void CAutoCompleteEdit::SubclassWindow(QWidget* control) { control_ = control; }

// The line edit that holds the text: the control itself, or the one inside the combo box. Null
// before Init has set the kind.
QLineEdit* CAutoCompleteEdit::Edit() const {
  if (kind_ == kEdit)
    return qobject_cast<QLineEdit*>(control_.data());
  if (kind_ == kComboBox && Combo())
    return Combo()->lineEdit();
  return nullptr;
}

QComboBox* CAutoCompleteEdit::Combo() const {
  return kind_ == kComboBox ? qobject_cast<QComboBox*>(control_.data()) : nullptr;
}

// Does nothing without a control or once a kind is set, so it may be called again. A control that
// is neither a line edit nor an editable combo box leaves kind_ at kNone.
void CAutoCompleteEdit::Init() {
  if (!control_ || kind_ != kNone)
    return;
  list_ = std::make_unique<CAutoCompleteList>();
  const QPoint origin = control_->mapToGlobal(QPoint(0, 0));
  list_->setGeometry(origin.x(), origin.y() + 20, 200, 180);
  if (auto* edit = qobject_cast<QLineEdit*>(control_.data())) {
    kind_ = kEdit;
    // textChanged also reports changes made by the program, which is why HandleKey needs
    // updating_. The combo box below uses textEdited, which reports only what the user types.
    connect(edit, &QLineEdit::textChanged, this, &CAutoCompleteEdit::OnTextChanged);
  } else if (auto* combo = qobject_cast<QComboBox*>(control_.data()); combo && combo->lineEdit()) {
    kind_ = kComboBox;
    connect(combo->lineEdit(), &QLineEdit::textEdited, this, &CAutoCompleteEdit::OnTextChanged);
    // The filter on the popup's view lets eventFilter notice that the combo box opens its own
    // drop-down.
    combo->view()->installEventFilter(this);
  } else {
    return;
  }
  control_->installEventFilter(this);
  list_->Init(this);
}

void CAutoCompleteEdit::SetMode(int mode) {
  if (kind_ == kNone)
    Init();
  mode_ = mode == kShowAllOnKey ? kShowAllOnKey | kStandard : mode;
  // This replaces separators set earlier, so a caller who wants others in this mode calls
  // SetSeparator afterwards.
  if (mode_ & kFileSystem)
    separators_ = "/";
  if (list_ && (mode_ & kFindAll))
    list_->SetMode(list_->GetMode() | kFindAll);
}

void CAutoCompleteEdit::SetSeparator(const QString& separators, QChar prefix) {
  separators_ = separators;
  prefix_ = prefix;
  // The list exists only after Init, so Init or SetMode has to come before SetSeparator for the
  // list to learn the prefix.
  if (list_)
    list_->SetPrefixChar(prefix);
}

void CAutoCompleteEdit::AddSearchString(const QString& text) {
  if (kind_ != kNone)
    list_->AddSearchString(text);
}

void CAutoCompleteEdit::RemoveSearchAll() {
  if (kind_ != kNone)
    list_->RemoveAll();
}

void CAutoCompleteEdit::AddSearchStrings(const QStringList& texts) {
  if (kind_ == kNone)
    return;
  list_->RemoveAll();
  for (const QString& text : texts)
    list_->AddSearchString(text);
  list_->SortSearchList();
}

// Works only when the start folder bit is already set, so SetMode comes first. The folder needs
// its final "/": "/data/maps/" lists maps itself, while "/data/maps" is cut back to "/data/" by
// ReadDirectory.
void CAutoCompleteEdit::SetStartDirectory(const QString& folder) {
  if (kind_ != kNone && (mode_ & kStartFolder))
    ReadDirectory(folder);
}

int CAutoCompleteEdit::AddString(const QString& text) {
  if (!Combo())
    return -1;
  Combo()->addItem(text);
  return Combo()->count() - 1;
}

int CAutoCompleteEdit::SetDroppedWidth(int width) {
  if (!Combo())
    return -1;
  Combo()->view()->setMinimumWidth(width);
  return width;
}

// The first item after start whose text begins with the text, without regard to case.
int CAutoCompleteEdit::FindString(int start, const QString& text) const {
  if (!Combo())
    return -1;
  // start is the index before the first item tried, so -1 begins at item 0. The search does not
  // wrap around at the end.
  for (int i = std::max(start + 1, 0); i < Combo()->count(); ++i)
    if (Combo()->itemText(i).startsWith(text, Qt::CaseInsensitive))
      return i;
  return -1;
}

int CAutoCompleteEdit::SelectString(int start, const QString& text) {
  const int index = FindString(start, text);
  if (index >= 0)
    Combo()->setCurrentIndex(index);
  return index;
}

int CAutoCompleteEdit::ShowDropDown(BOOL show) {
  if (!Combo())
    return -1;
  show ? Combo()->showPopup() : Combo()->hidePopup();
  return TRUE;
}

void CAutoCompleteEdit::ResetContent() {
  if (Combo())
    Combo()->clear();
}

int CAutoCompleteEdit::GetCurSel() const { return Combo() ? Combo()->currentIndex() : -1; }

// Returns the length of the item's text, or -1 with the caller's string left as it was when there
// is no such item.
int CAutoCompleteEdit::GetLBText(int index, QString& text) const {
  if (!Combo() || index < 0 || index >= Combo()->count())
    return -1;
  text = Combo()->itemText(index);
  return int(text.size());
}

QString CAutoCompleteEdit::WindowText() const {
  if (Combo())
    return Combo()->currentText();
  QLineEdit* edit = Edit();
  return edit ? edit->text() : QString();
}

void CAutoCompleteEdit::SetWindowText(const QString& text) {
  if (Combo())
    Combo()->setEditText(text);
  else if (QLineEdit* edit = Edit())
    edit->setText(text);
}

int CAutoCompleteEdit::CaretPos() const {
  QLineEdit* edit = Edit();
  return edit ? edit->cursorPosition() : 0;
}

void CAutoCompleteEdit::Notify(WPARAM code) {
  SendToParent(control_, WM_ACEDIT_NOTIFY, code, GetDlgCtrlID(control_));
}

// Start folder mode goes before file system mode, while separation and standard are tested on
// their own; each search replaces the rows of the one before, so with several bits the last one
// decides what is shown. The parent is notified even when updating_ holds the search back.
void CAutoCompleteEdit::OnTextChanged() {
  if (kind_ == kNone)
    return;
  editText_ = WindowText();
  if (!updating_) {
    if (mode_ & kStartFolder) {
      if (!editText_.isEmpty())
        list_->FindString(editText_, -1, false);
      else
        list_->hide();
    } else if (mode_ & kFileSystem) {
      // A path of one or two characters, or one being edited before its end, is not completed.
      if (editText_.size() > 2 && CaretPos() == editText_.size()) {
        // Only a text that names something existing can change the folder read. After "/data/" was
        // read, typing "/data/ma" merely filters its entries.
        if (QFileInfo::exists(editText_))
          ReadDirectory(editText_);
        list_->FindString(editText_, -1, false);
      } else {
        list_->hide();
      }
    }
    if (mode_ & kSeparation) {
      const int caret = CaretPos();
      // In "ab;cd" with ";" as separator and the caret at 4, left is 3 and the right end is 5, so
      // "cd" is searched. A prefix character stays in the searched word, because the list puts it
      // before each candidate when it compares.
      const int left = FindSepLeftPos(caret - 1, false);
      list_->FindString(editText_.mid(left, FindSepRightPos(caret) - left), -1, false);
    }
    if (mode_ & kStandard)
      list_->FindString(editText_, -1, false);
  }
  Notify(kAcEditTextChanged);
}

// Returns whether the key was used up. Enter and Escape finish the search, and navigation keys
// copy an entry into the control. fromList is set for a click, where the list's selected entry is
// taken as it is instead of moving on by the key.
bool CAutoCompleteEdit::HandleKey(int key, bool fromList) {
  if (kind_ == kNone)
    return false;
  if (IsEnterOrEscape(key)) {
    // Hiding clears the list's selection but not its navigated index, so the index can still be
    // read below.
    list_->hide();
    // A navigated index that the current matches no longer hold is not a result.
    QString result;
    if (!list_->GetText(list_->GetNavigatedIndex(), result))
      result = WindowText();
    OnSelectResult(result);
    return true;
  }
  if (!IsNavigationKey(key))
    return false;
  if (key == Qt::Key_Up)
    DebugTrace(u"-------------------\n");
  // With the list closed the keys keep their usual meaning in the control, unless the text is
  // empty and the mode opens all candidates.
  if (!list_->isVisible()) {
    if ((mode_ & kShowAllOnKey) && WindowText().isEmpty()) {
      list_->CopyList();
      return true;
    }
    return false;
  }
  if (mode_ & (kStandard | kFileSystem | kStartFolder)) {
    // Must be set before the text is written: a line edit signals the change at once, and
    // OnTextChanged would search for the entry just taken.
    updating_ = true;
    editText_ = fromList ? list_->GetString() : list_->GetNextString(key);
    // Folder entries end in "/", which is dropped here, so "/data/maps/" arrives as "/data/maps".
    // Typing the "/" then lists that folder.
    if ((mode_ & kFileSystem) && editText_.endsWith('/'))
      editText_.chop(1);
    list_->SelectItem(-1);
    SetWindowText(editText_);
    // A combo box handles the result with each entry taken; a line edit only receives the text
    // here.
    if (kind_ == kComboBox) {
      OnSelectResult(editText_);
    } else if (QLineEdit* edit = Edit()) {
      edit->setCursorPosition(int(editText_.size()));
      edit->setModified(true);
    }
    Notify(kAcEditEntryTaken);
    updating_ = false;
    return true;
  }
  if (mode_ & kSeparation) {
    updating_ = true;
    // Both separator searches read editText_, so it must hold the control's present text before
    // they run.
    const QString text = editText_ = WindowText();
    const int caret = CaretPos();
    // left falls after the prefix here, since entries are stored without it. With separator ";",
    // prefix "@", the text "ab;@cd", the caret at its end and the entry "cdef", left is 4 and
    // right is 6. The text becomes "ab;@cdef", with the selection from 3 to 8.
    const int left = FindSepLeftPos(caret - 1, true);
    const int right = FindSepRightPos(caret);
    const QString entry = fromList ? list_->GetString() : list_->GetNextString(key);
    editText_ = text.left(left) + entry + text.mid(right);
    list_->SelectItem(-1);
    SetWindowText(editText_);
    Notify(kAcEditEntryTaken);
    // The selection takes in the prefix character before the word.
    const int start =
        (left > 0 && !prefix_.isNull() && text[left - 1] == prefix_) ? left - 1 : left;
    if (QLineEdit* edit = Edit()) {
      edit->setSelection(start, left + int(entry.size()) - start);
      edit->setModified(true);
    }
    updating_ = false;
    return true;
  }
  return false;
}

// Walks left to the start of the word; the nearest prefix or separator decides, and 0 means that
// neither was found. A prefix belongs to the word unless afterPrefix is set. A position past the
// end begins at the last character.
int CAutoCompleteEdit::FindSepLeftPos(int position, bool afterPrefix) const {
  const QString& text = editText_;
  for (int i = std::min(position, int(text.size()) - 1); i >= 0; --i) {
    if (!prefix_.isNull() && text[i] == prefix_)
      return afterPrefix ? i + 1 : i;
    if (separators_.contains(text[i]))
      return i + 1;
  }
  return 0;
}

// A prefix character does not end the word on this side; without a separator the word reaches to
// the end of the text.
int CAutoCompleteEdit::FindSepRightPos(int position) const {
  const QString& text = editText_;
  for (int i = std::max(position, 0); i < text.size(); ++i)
    if (separators_.contains(text[i]))
      return i;
  return int(text.size());
}

void CAutoCompleteEdit::ReadDirectory(const QString& path) {
  if (kind_ == kNone)
    return;
  const WaitCursor wait;
  QString folder = path;
  if (!folder.endsWith('/'))
    folder = QFileInfo(folder).path();
  if (!folder.endsWith('/'))
    folder += '/';
  // The listing is kept while the folder stays the same, so further typing does not read the disk
  // again. Removing the candidates forces a new reading.
  if (folder == lastFolder_ && !list_->SearchList().isEmpty())
    return;
  lastFolder_ = folder;
  const QDir dir(folder);
  if (!dir.exists())
    return;
  list_->RemoveAll();
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& entry : entries) {
    QString name = entry.fileName();
    if (entry.isDir()) {
      if (mode_ & kFilesOnly)
        continue;
      // The final "/" tells folders from files in the list and is what HandleKey cuts off again.
      name += '/';
    } else if (mode_ & kFoldersOnly) {
      continue;
    }
    list_->AddSearchString((mode_ & kStartFolder) ? name : folder + name);
  }
}

void CAutoCompleteEdit::OnSelectResult(const QString& text) {
  const qsizetype open = text.lastIndexOf('(');
  const qsizetype close = text.lastIndexOf(')');
  if (open < 0 || close <= open)
    return;
  // For "Gate 3(1042)" open is 6 and close is 11, so the four characters "1042" are read as the
  // number.
  const int id = LeadingDecimal(QStringView(text).mid(open + 1, close - open - 1));
  const AutoCompleteObjects& objects = GetAutoCompleteObjects();
  // The lookup function may be unset, and then no object is found.
  CDeviceBase* object =
      objects.FindByGlobalIDOrArea ? objects.FindByGlobalIDOrArea((unsigned long)(id)) : nullptr;
  if (!object)
    return;
  if (QTreeWidgetItem* item = object->GetTreeItem(); item && item->treeWidget()) {
    item->treeWidget()->setCurrentItem(item);
    item->treeWidget()->scrollToItem(item);
  }
  DebugTrace(u"dispose_search_result[%s]\n", text);
}

// With the list open, Enter and Escape go to HandleKey from here, and for a combo box Up and Down
// as well; eventFilter passes on the other keys of a line edit itself. With the list closed Enter
// handles the text but returns false, so the key still reaches the control.
bool CAutoCompleteEdit::PreTranslateKey(int key) {
  if (list_->isVisible()) {
    const bool passed =
        IsEnterOrEscape(key) || (kind_ == kComboBox && (key == Qt::Key_Up || key == Qt::Key_Down));
    return passed && HandleKey(key, false);
  }
  if (IsEnter(key)) {
    list_->hide();
    OnSelectResult(WindowText());
  }
  return false;
}

bool CAutoCompleteEdit::eventFilter(QObject* watched, QEvent* event) {
  if (kind_ == kNone)
    return false;
  if (watched == control_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (PreTranslateKey(key))
        return true;
      // An edit control's own keys; Enter and Escape remain the dialog's.
      return kind_ == kEdit && !IsEnterOrEscape(key) && HandleKey(key, false);
    }
    // Focus that goes to the list itself (a window system may activate it) is not lost.
    if (event->type() == QEvent::FocusOut && QApplication::activeWindow() != list_.get())
      list_->hide();
  } else if (Combo() && watched == Combo()->view() && event->type() == QEvent::Show) {
    list_->hide(); // the combo box's own drop-down replaces the list
  }
  return false;
}

// The list sends this after a click on a row. Key_Down only serves to pass HandleKey's test for
// navigation keys; with fromList set, the selection does not move.
LRESULT CAutoCompleteEdit::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_ACEDIT_NOTIFY && wParam == kAcEditEntryTaken)
    HandleKey(Qt::Key_Down, true);
  return 0;
}
