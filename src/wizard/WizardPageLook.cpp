/*
 * Builds the controls that the wizard's pages have in common, as children of the page passed in,
 * with their texts taken from the language table.
 */
#include "wizard/WizardPageLook.h"

#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"
#include "widgets_aux/ImageButton.h"

#include <QGroupBox>
#include <QLabel>

void AddWizardSteps(QWidget* page, int stepsReached) {
  const int captions[3] = {16262, 16263, 16264};
  const int marks[3] = {1022, 1023, 1024};
  // With stepsReached 2, the first two marks get bitmap 1731 and only the second caption is bold;
  // with 0 no caption is. The marks start at x 20, 265 and 510, so the last caption ends at 748,
  // within the page width.
  for (int step = 0; step < 3; ++step) {
    const int left = 20 + step * 245;
    auto* mark = CreateControl<CImageButton>(page, marks[step]);
    mark->SetBitmapFromResource(step < stepsReached ? 1731 : 1730);
    mark->SetFlatLook(true);
    mark->setFocusPolicy(Qt::NoFocus);
    mark->setGeometry(left, 20, 32, 32);
    auto* caption = MakeWizardLabel(page, captions[step], 11281 + step, {left + 38, 20, 200, 32});
    QFont font = caption->font();
    font.setBold(step + 1 == stepsReached);
    caption->setFont(font);
  }
}

QLabel* MakeWizardLabel(QWidget* page, int id, int textId, const QRect& place) {
  auto* label = CreateControl<QLabel>(page, id);
  label->setText(GetLanText(textId));
  label->setGeometry(place);
  return label;
}

QGroupBox* MakeWizardGroup(QWidget* page, int id, int textId, const QRect& place) {
  auto* group = CreateControl<QGroupBox>(page, id);
  group->setTitle(GetLanText(textId));
  group->setGeometry(place);
  // Puts the group beneath its sibling controls, so those placed inside its frame stay visible and
  // clickable.
  group->lower();
  return group;
}
