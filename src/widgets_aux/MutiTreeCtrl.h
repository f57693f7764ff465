#pragma once
// A tree whose items carry a three-state check mark (1 unchecked, 2 partly checked, 3 checked;
// 0: no mark, the item takes no part). Checking or unchecking an item gives its whole subtree the
// same state; an ancestor follows when all its children agree and is partly checked otherwise.
// A click on the mark or the space bar on the caret item toggles: checked becomes unchecked,
// anything else checked. The mark images are the owner's; without them plain boxes are drawn.

#include <QImage>
#include <QList>
#include <QTreeWidget>

inline constexpr int kCheckNone = 0;
inline constexpr int kCheckOff = 1;
inline constexpr int kCheckPartly = 2;
inline constexpr int kCheckOn = 3;

int ToggledCheckState(int state);

class CMutiTreeCtrl : public QTreeWidget {
  Q_OBJECT

public:
  static constexpr int kMarkSize = 16;

  explicit CMutiTreeCtrl(QWidget* parent = nullptr);

  // Images by state index (index 0 unused).
  void SetStateImageList(const QList<QImage>& images);
  QImage StateImage(int state) const;
  // A state of 1 or more also goes to the subtree and the ancestors.
  void SetCheckState(QTreeWidgetItem* item, int state);
  int GetCheckState(const QTreeWidgetItem* item) const;
  void CheckCaretItem();
  void UncheckRootItem();

  // Where the item's mark is drawn (null without a mark or when the item is not shown).
  QRect StateIconRect(QTreeWidgetItem* item) const;
  bool LastHitOnStateIcon() const { return lastHitOnIcon_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void SetState(QTreeWidgetItem* item, int state);
  void ApplyToSubtree(QTreeWidgetItem* item, int state);
  void UpdateAncestors(QTreeWidgetItem* item, int state);
  void Toggle(QTreeWidgetItem* item);

  QList<QImage> images_;
  bool lastHitOnIcon_ = false;
};
