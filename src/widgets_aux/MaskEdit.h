#pragma once
// An edit that checks every typed character against a mask, types over the text instead of
// inserting, types the mask's separators by itself, and lets backspace take back, position by
// position, what the last SetText put there. Backspace never deletes; while masking is on, Insert
// and Delete do nothing. A refused character beeps.
//
// Mask characters: '0' digit (within the date or time limits), '9' digit or blank, '#' digit,
// blank, '+' or '-', 'L' letter, '?' letter or blank, 'A' letter or digit, 'a' letter, digit or
// blank, '&' any printable character; any other character is a separator position.

#include <QLineEdit>
#include <QString>

// What decides one typed character at caret position p.
struct MaskRules {
  QString mask;
  QString validChars; // when not empty, accepted at every input position
  bool date = false;  // '0' limits: day/month (true) or hour:minute (false)
  QString hourLimit = QStringLiteral("47");
  QString minuteLimit = QStringLiteral("59");
};
// Whether c may stand at p (inside the mask) of the current text.
bool MaskAccepts(const MaskRules& rules, int p, const QString& current, QChar c);

class CMaskEdit : public QLineEdit {
  Q_OBJECT

public:
  explicit CMaskEdit(QWidget* parent = nullptr);

  // A null or empty mask switches masking off. A separator pattern that is not as long as the
  // mask is dropped.
  void SetMask(const char* mask, const char* separators = nullptr,
               const char* validChars = nullptr);
  void SetText(const QString& text);
  QString GetText() const { return text(); }

  bool IsMasking() const { return useMask_; }
  int BeepCount() const { return beeps_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void SetDateLimits(bool date) { rules_.date = date; }
  void SetMaskText(const QString& mask, const QString& separators);
  MaskRules rules_;

private:
  bool CheckChar(QChar c);
  void OnChar(QChar c);
  void OnBackspace();
  void SendChar(QChar c);
  void TypeSeparatorAtCaret();
  void Beep();

  bool useMask_ = false;
  QString current_;
  QString separators_;
  bool sending_ = false;
  QString restore_;
  int beeps_ = 0;
};
