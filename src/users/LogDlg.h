#pragma once
// TLogDlg: the search of the operation log and the alarm log over a time span, by category (a
// tree built from the operation table) and, for some categories, by camera. A page of the
// device-management window or a modal dialog of the menu panel. Without the log-query right it
// lists nothing; an administrator sees every user's rows, anyone else only the own.

#include "users/LogQuery.h"
#include "users/UserDialogs.h"

#include <QDateTime>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

class TLogDlg : public QDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 283;

  // A page when asPage is set (a child of the parent), else a dialog of its own.
  explicit TLogDlg(QWidget* parent = nullptr, bool asPage = false);

  int DoModal() { return exec(); }
  // The log query as a dialog of its own, a page in the dialog frame, as the tool menu opens it.
  static int RunFramed(QWidget* parent);
  QWidget* GetDlgItem(int id) const { return FindDlgItem(this, id); }
  QTreeWidget* Tree() const { return m_tree; }
  QTreeWidget* List() const { return m_list; }

  // Sets the four pickers.
  void SetRange(const QDateTime& start, const QDateTime& end);
  void OnSearch();
  void OnTreeDoubleClick(QTreeWidgetItem* item);
  // Appends the rows of one category code's queries; the root's code lists all three.
  void RunQuery(int code);

  void accept() override { done(IDOK); }
  void reject() override { done(IDCANCEL); }

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void BuildTree();
  int TreeWidth() const;
  void FillHosts();
  void ResetRange();
  bool MayQuery();
  LogQueryRange Range() const;
  void AppendRows(const std::vector<LogRow>& rows);

  QTreeWidget* m_tree;
  QTreeWidget* m_list;
  QDateEdit* m_startDate;
  QTimeEdit* m_startTime;
  QDateEdit* m_endDate;
  QTimeEdit* m_endTime;
  QComboBox* m_hosts;
  QPushButton* m_search;
  QPushButton* m_close;
  QTreeWidgetItem* m_remembered = nullptr;
};
