/*
 * Builds the parts the user windows share: controls created under a numeric id, message boxes
 * filled from language text ids, and the group of rights check boxes. RightsChecks runs on the
 * kRightChecks table, where an entry's position is both the index of its box and the number of its
 * bit, so mask and boxes convert into each other by a plain loop. CurrentActor reads the logged-in
 * user afresh at each call.
 */
#include "users/UserDialogs.h"

#include "device/TreeContext.h"
#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "widgets/ColorRef.h"
#include "widgets/ColorStatic.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinPalette.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

QLineEdit* MakePasswordEdit(QWidget* parent, int id) {
  auto* edit = CreateControl<QLineEdit>(parent, id);
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(kPasswordMax);
  return edit;
}

CColorStatic* MakeLabel(QWidget* parent, int id, int textId) {
  auto* label = CreateControl<CColorStatic>(parent, id);
  label->setText(GetLanText(textId));
  label->SetTextColor(QColorToColorRef(QColor(SkinPalette::Text)));
  return label;
}

QPushButton* MakeButton(QWidget* parent, int id, int textId) {
  auto* button = CreateControl<QPushButton>(parent, id);
  button->setText(GetLanText(textId));
  button->setAutoDefault(false);
  return button;
}

// Matches the object name, which is the id written in decimal, and searches at any depth.
QWidget* FindDlgItem(const QWidget* parent, int id) {
  return parent->findChild<QWidget*>(QString::number(id));
}

int ShowBox(const QString& text, int captionId, int type, QWidget* parent) {
  MyMessageBox box(text, GetLanText(captionId), type, parent);
  return box.DoModal();
}

int ShowTextBox(int textId, int captionId, int type, QWidget* parent) {
  return ShowBox(GetLanText(textId), captionId, type, parent);
}

void ShowNoRight(QWidget* parent) { ShowTextBox(10616, 10292, 0, parent); }

UserActor CurrentActor() { return {TreeContext().UserID.load(), TreeContext().UserLevel.load()}; }

RightsChecks::RightsChecks(QWidget* parent) : m_group(CreateControl<QGroupBox>(parent, 16202)) {
  m_group->setTitle(GetLanText(10578));
  auto* grid = new QGridLayout(m_group);
  for (size_t bit = 0; bit < kRightChecks.size(); ++bit) {
    auto* box = CreateControl<QCheckBox>(m_group, kRightChecks[bit].controlId);
    box->setText(GetLanText(kRightChecks[bit].textId));
    // Two boxes to a row: bit 5 lands in row 2, column 1.
    grid->addWidget(box, int(bit / 2), int(bit % 2));
    m_boxes[bit] = box;
  }
  SetEnabled(true);
}

// Boxes 0 and 8 checked give 0x101. Bits without a box are not reported, so 0x7FFF put in by
// SetRights comes back as 0x0FFF.
UserRights RightsChecks::Rights() const {
  UserRights rights = 0;
  for (size_t bit = 0; bit < kRightChecks.size(); ++bit)
    if (m_boxes[bit]->isChecked())
      rights |= UserRights(1) << bit;
  return rights;
}

void RightsChecks::SetRights(UserRights rights) {
  for (size_t bit = 0; bit < kRightChecks.size(); ++bit)
    m_boxes[bit]->setChecked(HasRight(rights & 0xFFFF, UserRights(1) << bit));
}

void RightsChecks::SetEnabled(bool enabled) {
  // The user-management box stays disabled even for true, yet SetRights still checks it and Rights
  // still reports it.
  for (size_t bit = 0; bit < kRightChecks.size(); ++bit)
    m_boxes[bit]->setEnabled(enabled && kRightChecks[bit].controlId != kUserManagementCheckId);
}

void PaintSetupBackground(QWidget* widget) {
  const QImage background(Skin::MainPath(QStringLiteral("setup_bg2.png")));
  QPainter painter(widget);
  // A null image means the picture could not be loaded; a plain fill takes its place.
  if (background.isNull())
    painter.fillRect(widget->rect(), QColor(229, 232, 234));
  else
    PaintImage(&painter, widget->rect(), &background, TRUE);
}
