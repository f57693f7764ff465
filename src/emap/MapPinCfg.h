#pragma once
// CMapPinCfg: edits one map pin: its name, its icon (chosen in the icon picker) and its label
// colour, and shows the channel it is bound to. Outside edit mode it only shows them.

#include "platform/WinTypes.h"
#include "platform/WindowMessages.h"
#include "widgets/FramedDialog.h"

#include <QStringList>

#include <functional>

class CColorBtn;
class CMapIcoSelDlg;
class QGroupBox;
class QLineEdit;

class CMapPinCfg : public CFramedDialog, public MessageTarget {
  Q_OBJECT

public:
  static constexpr int IDD = 249;

  // iconFolder ends with '/' and holds the catalogue's icons, named in catalogue order.
  CMapPinCfg(const QString& iconFolder, const QStringList& icons, QWidget* parent = nullptr);
  ~CMapPinCfg() override;

  // Set by the caller before DoModal; name, colour, icon path and index are read after OK.
  QString m_strName;
  QString m_strBinding;
  COLORREF m_textColor = 255;
  QString m_strIconPath;
  int m_nIconIndex = 0;
  BOOL m_bEditMode = FALSE;

  // The colour chooser of the colour button; a test replaces it. An invalid colour: cancelled.
  std::function<QColor(QWidget* parent, QColor initial)> ChooseColor;

  int DoModal();
  QWidget* GetDlgItem(int id) const;
  CMapIcoSelDlg* IconPicker() const { return m_picker; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnIconButton();
  void OnColorButton();

  void accept() override;
  void reject() override { done(IDCANCEL); }

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  void OnInitDialog();

  QString m_iconFolder;
  QStringList m_icons;
  QGroupBox* m_group;
  QLineEdit* m_name;
  CColorBtn* m_iconButton;
  CColorBtn* m_colorButton;
  CMapIcoSelDlg* m_picker;
};
