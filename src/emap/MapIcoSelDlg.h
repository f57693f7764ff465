#pragma once
// CMapIcoSelDlg: the icon picker of the pin dialog: the catalogue's pin icons in a grid of eight
// columns. A click on a cell posts WM_MAPPIN_ICON_CLICKED (the catalogue index) to the picker's
// parent. It stands over the pin dialog's controls, and the dialog hides it on a click elsewhere.

#include "platform/WindowMessages.h"

#include <QStringList>
#include <QWidget>

class CMapPinStatic;

struct IconGridLayout {
  int rows = 0;
  int height = 0; // rows * 24 + 2
  QSize cell;     // client width / 8, height / rows
  bool operator==(const IconGridLayout&) const = default;
};
// The grid of count icons in a picker of the client width.
IconGridLayout IconPickerLayout(int count, int clientWidth);

class CMapIcoSelDlg : public QWidget, public MessageTarget {
  Q_OBJECT

public:
  static constexpr int IDD = 253;
  static constexpr int kColumns = 8;
  static constexpr int kRowHeight = 24;

  // folder ends with '/'; the icons are its files of the names, in catalogue order.
  CMapIcoSelDlg(const QString& folder, const QStringList& icons, QWidget* parent);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CMapPinStatic* Cell(int index) const;
  int CellCount() const { return int(m_cells.size()); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QList<CMapPinStatic*> m_cells;
};
