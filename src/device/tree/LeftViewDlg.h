#pragma once
// A second, simpler device panel: a plain tree that copies the main tree's first top-level area
// over a tiled background. Nothing in the system shows it yet.

#include "device/tree/BaseTree.h"

#include <QDialog>
#include <QImage>

class CLeftViewDlg : public QDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 161;
  static constexpr UINT IDC_TREE = 1574;
  // The height the tree leaves free below itself.
  static constexpr int kFreeBelowTree = 350;

  explicit CLeftViewDlg(QWidget* parent = nullptr);

  // Copies the main tree's first top-level node with everything below it; the nodes carry the
  // main tree's objects, which this tree never removes.
  void LoadTree();

  TBaseTree& Tree() { return m_tree; }
  HTREEITEM CurrentItem() const { return m_tree.GetCurrentItem(); }
  CDeviceBase* CurrentObject() const { return m_tree.GetCurrentObject(); }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  TBaseTree m_tree;
  QImage m_background;
};
