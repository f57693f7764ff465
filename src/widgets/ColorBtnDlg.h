#pragma once
// The colour picker: a borderless popup meant to open under a colour button, with a grid of 7 x 7
// colour cells and a custom-colour button (1268) in a 20-pixel band after the fifth row.
//
// A click on a cell, or a colour taken in the custom-colour dialog, becomes the chosen colour:
// the popup hides, the button it was opened under shows the colour, and ColorChosen is emitted.
// The popup hides itself, choosing nothing, when it loses activation.

#include "platform/WinTypes.h"
#include "platform/WindowMessages.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class CColorBtn;
class CMapPinStatic;
class QPushButton;

class CColorBtnDlg : public QDialog, public MessageTarget {
  Q_OBJECT

public:
  static constexpr int IDD = 251;
  static constexpr int kCustomColorId = 1268;
  static constexpr int kRows = 7;
  static constexpr int kColumns = 7;
  static constexpr int kBand = 20;

  explicit CColorBtnDlg(QWidget* parent = nullptr);
  ~CColorBtnDlg() override;

  // Places the popup under the button (left edges aligned), shows it and lets a chosen colour go
  // to that button.
  void ShowBelow(CColorBtn* button);
  COLORREF GetColor() const { return colour_; }
  CMapPinStatic* GetCell(int row, int column) const { return cells_[row * kColumns + column]; }
  QPushButton* GetCustomButton() const { return custom_; }
  // The colour of each cell, row by row.
  static COLORREF CellColor(int index);

  // Asks for a custom colour starting at the current one; nothing when cancelled. The standard
  // colour dialog unless replaced.
  using CustomColorChooser = std::function<std::optional<COLORREF>(COLORREF initial, QWidget*)>;
  void SetCustomColorChooser(CustomColorChooser chooser) { chooser_ = std::move(chooser); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

signals:
  void ColorChosen(COLORREF colour);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void OnInitDialog();
  void LayoutCells();
  void Choose(COLORREF colour);
  void OnCustomColor();

  std::array<CMapPinStatic*, kRows * kColumns> cells_{};
  QPushButton* custom_ = nullptr;
  QPointer<CColorBtn> owner_;
  COLORREF colour_ = 0x0000FF;
  CustomColorChooser chooser_;
};
