/*
 * Filters typed keys through a mask and overwrites the text in place. keyPressEvent sends a
 * printable character to CheckChar, then to OnChar if it was accepted or to Beep if not. current_
 * follows the overwritten characters and feeds the limit checks, while restore_ keeps the text of
 * the last SetText for backspace. Separators typed by the control itself go through SendChar and
 * skip the mask test.
 */
#include "widgets_aux/MaskEdit.h"

#include "foundation/DebugTrace.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

bool digitUpTo(QChar c, QChar limit) { return c.isDigit() && c <= limit; }

// A '0' position: any digit, unless the date or time limits narrow it.
bool zeroAccepts(const MaskRules& r, int p, const QString& t, QChar c) {
  if (!c.isDigit())
    return false;
  // A position past the end yields a null character, which matches no limit digit, so the second
  // digit is then not narrowed.
  auto at = [&](int i) { return i < t.size() ? t[i] : QChar(); };
  if (r.date) {
    switch (p) {
    case 0: return c <= '3';
    case 1: return at(0) != '3' || c <= '1';
    case 3: return c <= '1';
    case 4: return at(3) != '1' || c <= '2';
    default: return true;
    }
  }
  switch (p) {
  case 0: return c <= r.hourLimit[0];
  // The second digit is limited only when the first equals its limit: with "47", 39 passes and 48
  // does not. Positions 0, 1, 3 and 4 imply a two-digit pair on each side of one separator.
  case 1: return at(0) != r.hourLimit[0] || digitUpTo(c, r.hourLimit[1]);
  case 3: return c <= r.minuteLimit[0];
  case 4: return at(3) != r.minuteLimit[0] || digitUpTo(c, r.minuteLimit[1]);
  default: return true;
  }
}

} // namespace

bool MaskAccepts(const MaskRules& rules, int p, const QString& current, QChar c) {
  if (p < 0 || p >= rules.mask.size())
    return false;
  // These characters widen the mask rather than restrict it; they pass before the mask character
  // is looked at.
  if (!rules.validChars.isEmpty() && rules.validChars.contains(c))
    return true;
  const bool blank = c == ' ';
  switch (rules.mask[p].unicode()) {
  case '0': return zeroAccepts(rules, p, current, c);
  case '9': return c.isDigit() || blank;
  case '#': return c.isDigit() || blank || c == '+' || c == '-';
  case 'L': return c.isLetter();
  case '?': return c.isLetter() || blank;
  case 'A': return c.isLetterOrNumber();
  case 'a': return c.isLetterOrNumber() || blank;
  case '&': return c.isPrint();
  default: return false;
  }
}

CMaskEdit::CMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void CMaskEdit::SetMask(const char* mask, const char* separators, const char* validChars) {
  useMask_ = false;
  if (!mask || !*mask)
    return;
  SetMaskText(QString::fromUtf8(mask), separators ? QString::fromUtf8(separators) : QString());
  rules_.validChars = validChars ? QString::fromUtf8(validChars) : QString();
}

void CMaskEdit::SetMaskText(const QString& mask, const QString& separators) {
  rules_.mask = mask;
  // A kept pattern is as long as the mask, so CheckChar may index it with any caret inside the
  // mask. '_' marks the input positions.
  separators_ = separators.size() == mask.size() ? separators : QString();
  useMask_ = true;
}

void CMaskEdit::SetText(const QString& text) {
  restore_ = current_ = text;
  setText(text);
}

void CMaskEdit::Beep() {
  ++beeps_;
  QApplication::beep();
}

void CMaskEdit::keyPressEvent(QKeyEvent* event) {
  if (!useMask_) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (event->key() == Qt::Key_Insert || event->key() == Qt::Key_Delete)
    return;
  if (event->key() == Qt::Key_Backspace) {
    OnBackspace();
    return;
  }
  const QString typed = event->text();
  const bool printable = typed.size() == 1 && typed[0].isPrint() &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (!printable) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (CheckChar(typed[0]))
    OnChar(typed[0]);
  else
    Beep();
}

bool CMaskEdit::CheckChar(QChar c) {
  // A selection is not replaced; typing starts over at its first character.
  if (hasSelectedText())
    setCursorPosition(selectionStart());
  if (cursorPosition() >= rules_.mask.size())
    return false;
  // The separator moves the caret on before the test. With mask "00:00" and pattern "__:__",
  // typing 5 at position 2 of "12:00" first writes ':' and then tests 5 at position 3, giving
  // "12:50".
  if (!separators_.isEmpty() && separators_[cursorPosition()] != '_')
    SendChar(separators_[cursorPosition()]);
  return MaskAccepts(rules_, cursorPosition(), current_, c);
}

// Overtype: the typed character takes the place of the one after the caret.
void CMaskEdit::OnChar(QChar c) {
  const int p = cursorPosition();
  if (p < text().size()) {
    setSelection(p, 1);
    del();
  }
  // current_ is overwritten but never lengthened, so its length stays that of the last SetText.
  if (p < current_.size())
    current_[p] = c;
  insert(QString(c));
  if (!sending_)
    TypeSeparatorAtCaret();
}

void CMaskEdit::TypeSeparatorAtCaret() {
  const int p = cursorPosition();
  if (p < separators_.size() && separators_[p] != '_')
    SendChar(separators_[p]);
}

void CMaskEdit::SendChar(QChar c) {
  // The flag stops OnChar from typing the next separator in turn, which would also move the caret
  // on during a backspace.
  sending_ = true;
  OnChar(c);
  sending_ = false;
}

void CMaskEdit::OnBackspace() {
  const int p = cursorPosition();
  if (hasSelectedText() || p == 0 || p > current_.size()) {
    Beep();
    return;
  }
  DebugTrace(u"m_strMaskLiteral = [%s](%s)\n", restore_, current_);
  setCursorPosition(p - 1);
  if (p - 1 < restore_.size()) {
    // Writing the old character moves the caret forward, so it is set back afterwards. With
    // "12:30" restored over "12:45", a backspace at the end gives "12:40" and caret 4.
    SendChar(restore_[p - 1]);
    setCursorPosition(p - 1);
  }
}
