#include "foundation/TypedName.h"

#include "foundation/Validators.h"

#include <QTextBoundaryFinder>

#include <utility>

namespace {

// Default_Ignorable_Code_Point beyond the format and unassigned categories: the code points
// Unicode lists as Other_Default_Ignorable_Code_Point and the variation selectors (Qt has no
// query of either property). Unicode keeps both sets stable.
bool IsIgnorableByProperty(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x034F, 0x034F}, {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
      {0x2065, 0x2065}, {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFFA0, 0xFFA0},
      {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}};
  for (const auto& [first, last] : kRanges)
    if (c >= first && c <= last)
      return true;
  return false;
}

// Letters and symbols that are drawn as an empty cell.
bool IsBlankGlyph(char32_t c) {
  return c == 0x2800 || c == 0x3164 || c == 0x115F || c == 0x1160 || c == 0xFFA0;
}

bool IsInvisibleInName(char32_t c) {
  // White_Space: the separators and the blank controls; only the plain space may stand in a name.
  if (c != u' ' && QChar::isSpace(c))
    return true;
  switch (QChar::category(c)) {
  case QChar::Other_Control:
  case QChar::Other_Format:
  case QChar::Other_Surrogate:
  case QChar::Other_PrivateUse:
  case QChar::Other_NotAssigned: return true;
  default: break;
  }
  return IsIgnorableByProperty(c) || IsBlankGlyph(c);
}

bool IsMark(char32_t c) {
  const QChar::Category category = QChar::category(c);
  return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
         category == QChar::Mark_Enclosing;
}

// Calls visit with each code point; an unpaired surrogate is passed as itself.
template <typename Visit> void ForEachCodePoint(const QString& text, Visit visit) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    visit(c);
  }
}

// NFKC maps the other blanks to the plain space; a run of them compares as one.
QString CollapseSpaceRuns(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (c != u' ' || !out.endsWith(u' '))
      out += c;
  return out.trimmed();
}

} // namespace

bool HasInvisibleChars(const QString& name) {
  if (name != name.trimmed())
    return true;
  bool invisible = false;
  bool marksAlone = !name.isEmpty();
  ForEachCodePoint(name, [&](char32_t c) {
    invisible = invisible || IsInvisibleInName(c);
    marksAlone = marksAlone && IsMark(c);
  });
  return invisible || marksAlone;
}

QString NameKey(const QString& name) {
  QString visible;
  visible.reserve(name.size());
  ForEachCodePoint(name, [&](char32_t c) {
    if (c == u' ' || !IsInvisibleInName(c))
      visible += QString::fromUcs4(&c, 1);
    else if (QChar::isSpace(c))
      visible += u' ';
  });
  return CollapseSpaceRuns(visible.normalized(QString::NormalizationForm_KC).toCaseFolded());
}

bool SameName(const QString& a, const QString& b) { return NameKey(a) == NameKey(b); }

bool HasSameName(const QStringList& names, const QString& name) {
  const QString key = NameKey(name);
  for (const QString& other : names)
    if (NameKey(other) == key)
      return true;
  return false;
}

int VisibleLength(const QString& name) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  int clusters = 0;
  while (finder.toNextBoundary() > 0)
    ++clusters;
  return clusters;
}

NameFault JudgeTypedName(const QString& name, int maxVisible) {
  if (HasIllegalChars(name))
    return NameFault::Illegal;
  if (HasInvisibleChars(name))
    return NameFault::Invisible;
  if (VisibleLength(name) > maxVisible)
    return NameFault::TooLong;
  return NameFault::None;
}
