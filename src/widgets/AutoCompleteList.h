#pragma once
// The drop-down list of the autocomplete edit: a borderless tool window under the edit that shows
// the current matches (display list) out of all candidates (search list) together with the
// system's objects whose names contain the text, at most 8 rows high, with a scroll bar and a
// grip that resizes it (the size the user gives it is kept for later searches).
//
// It hides itself when the edit's parent window moves or changes size (checked every 200 ms on
// timer 10), on a right click, when the application loses activation, and 500 ms after a click
// on a row, which also sends WM_ACEDIT_NOTIFY (wParam kAcEditEntryTaken) to the edit.

#include "platform/TimerHost.h"
#include "platform/WinTypes.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class CAutoCompleteEdit;
class CDeviceBase;
class QScrollBar;

// The device cache's look-ups that the list and the edit use: the objects whose name contains a
// text (case-sensitive, in the order of the cache) and the object or area of a GlobalID. Installed
// once by whoever owns the cache; without them only the candidates are searched.
struct AutoCompleteObjects {
  std::function<bool(const QByteArray& text, std::vector<CDeviceBase*>* found)> RQueryDevice;
  std::function<CDeviceBase*(unsigned long globalId)> FindByGlobalIDOrArea;
};
void SetAutoCompleteObjects(AutoCompleteObjects objects);
const AutoCompleteObjects& GetAutoCompleteObjects();

class CAutoCompleteList : public QWidget, public TimerHost {
  Q_OBJECT

public:
  static constexpr UINT_PTR kParentWatchTimer = 10;
  static constexpr UINT kParentWatchMs = 200;
  static constexpr UINT_PTR kHideAfterClickTimer = 11;
  static constexpr UINT kHideAfterClickMs = 500;
  static constexpr int kMaxRows = 8;
  static constexpr int kAnimateUpTo = 50; // entries
  static constexpr int kBorder = 1;
  static constexpr int kFindAll = 32;

  CAutoCompleteList();
  ~CAutoCompleteList() override;

  void Init(CAutoCompleteEdit* owner);
  // Fills the display list with the matches of text among the candidates after index start and
  // shows it under the edit; 1, or -1 when it hid the list for want of an owner or a text.
  int FindString(const QString& text, int start = -1, bool showAll = false);
  // Shows every candidate, unfiltered.
  void CopyList();
  // The entry of the selected row (the first entry without a valid one); empty for no entries.
  QString GetString() const;
  // Moves the selection for a navigation key (Qt::Key_Up, _Down, _PageUp, _PageDown, _Home,
  // _End), wrapping at the ends, and returns the entry there.
  QString GetNextString(int key);
  bool SelectItem(int index);
  bool SelectString(const QString& text);
  int FindStringExact(int start, const QString& text) const;
  bool GetText(int index, QString& text) const;
  void ResetNavigatedIndex() { navigated_ = -1; }
  bool EnsureVisible(int index, bool animate);

  void AddSearchString(const QString& text) { search_.append(text); }
  void RemoveAll();
  void SortSearchList();
  void SetPrefixChar(QChar prefix) { prefix_ = prefix; }
  void SetMode(int mode) { mode_ = mode; }
  int GetMode() const { return mode_; }

  const QStringList& SearchList() const { return search_; }
  const QStringList& DisplayList() const { return display_; }
  int GetSelectedRow() const { return selected_; }
  int GetNavigatedIndex() const { return navigated_; }
  int GetTopIndex() const { return top_; }
  int GetVisibleRows() const { return visibleRows_; }
  int GetItemHeight() const { return itemHeight_; }
  QRect GetLastSize() const { return lastSize_; }
  QScrollBar* GetScrollBar() const { return scrollBar_; }
  // The grip square, in widget coordinates.
  QRect GripRect() const;
  QSize MinTrackSize() const;

  void OnTimer(UINT_PTR id) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QRect ClientRect() const;
  QRect OwnerRect() const;
  QRect OwnerParentRect() const;
  int RowAt(QPoint pos) const;
  bool Matches(const QString& candidate, const QString& upperText) const;
  QString Upper(const QString& text) const;
  void ShowUnderOwner();
  void PlaceScrollBar();
  void UpdateScrollRange();
  void Refresh();
  void SortList();
  void OnScroll(int value);

  CAutoCompleteEdit* owner_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  QStringList search_;
  QStringList display_;
  QChar prefix_;
  int mode_ = 0;
  QRect lastSize_;
  QRect ownerParentRect_;
  int top_ = 0;
  int displayCount_ = 0;
  int itemHeight_ = 16;
  int visibleRows_ = 0;
  int selected_ = -1;
  int navigated_ = -1;
  bool resizing_ = false;
  QPoint resizeStart_;
  QSize resizeStartSize_;
};
