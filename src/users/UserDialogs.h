#pragma once
// What the user windows share: controls named by their template ids, the message boxes by text
// id, the logged-in user as the rules see them, and the twelve rights check boxes.

#include "platform/WinTypes.h"
#include "users/UserRights.h"
#include "users/UserRules.h"
#include "widgets/DialogLook.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;

class CColorStatic;
class QLineEdit;
class QPushButton;

inline constexpr int kPasswordMax = 15;

// A masked edit of at most kPasswordMax characters.
QLineEdit* MakePasswordEdit(QWidget* parent, int id);
// A label with a language text in the palette's text colour.
CColorStatic* MakeLabel(QWidget* parent, int id, int textId);
// A push button with a language text that Enter does not press.
QPushButton* MakeButton(QWidget* parent, int id, int textId);
// The control of a template id anywhere below the parent; null when none.
QWidget* FindDlgItem(const QWidget* parent, int id);

// MyMessageBox with a text and a language caption; its result.
int ShowBox(const QString& text, int captionId, int type = 0, QWidget* parent = nullptr);
// MyMessageBox with language texts; its result.
int ShowTextBox(int textId, int captionId, int type = 0, QWidget* parent = nullptr);
// The refusal of a command the user lacks the right for (text 10616, caption 10292).
void ShowNoRight(QWidget* parent = nullptr);

UserActor CurrentActor();

// The rights boxes of the add-user dialog and the information page, in a group box with label
// text 10578; the user-management box is never enabled.
class RightsChecks {
public:
  explicit RightsChecks(QWidget* parent);
  QGroupBox* Group() const { return m_group; }
  UserRights Rights() const;
  // Checks each box whose bit is set; only the low 16 bits count.
  void SetRights(UserRights rights);
  void SetEnabled(bool enabled);

private:
  QGroupBox* m_group;
  QCheckBox* m_boxes[kRightChecks.size()];
};

// Fills the widget with the skin's "main/setup_bg2.png", stretched.
void PaintSetupBackground(QWidget* widget);
