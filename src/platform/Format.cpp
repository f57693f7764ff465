/*
 * Expands a printf-style format over a list of typed arguments, left to right. FormatArgs copies
 * plain text and hands each '%' to parseSpec, which fills a Spec and may itself take arguments for
 * '*'; formatOne then renders the next argument according to the conversion letter. Numbers go
 * through snprintf by way of printfNumber, texts through pad. The index of the next argument is
 * shared by FormatArgs and parseSpec, so '*' values and converted values must stand in the list in
 * the order the format names them.
 */
#include "platform/Format.h"

#include <cstdio>

std::int64_t FormatArg::asSigned() const {
  switch (kind_) {
  case Kind::Signed: return signed_;
  case Kind::Unsigned:
  case Kind::Pointer: return std::int64_t(unsigned_);
  case Kind::Real: return std::int64_t(real_);
  case Kind::Text: return text_.toLongLong();
  }
  return 0;
}

// "wide" is true when the format asked for a 64-bit value; a narrow negative value then shows as
// its 32-bit pattern, as on the original platform.
std::uint64_t FormatArg::asUnsigned(bool wide) const {
  // An int of -1 gives FFFFFFFF for "%X" but sixteen F's for "%llX". Narrowness of a signed value
  // is judged by the value and not by its type, so a 64-bit -1 also prints as FFFFFFFF without a
  // length modifier.
  if (kind_ == Kind::Signed && !wide && narrow_)
    return std::uint32_t(std::int32_t(signed_));
  if (kind_ == Kind::Signed)
    return std::uint64_t(signed_);
  return kind_ == Kind::Real ? std::uint64_t(real_) : kind_ == Kind::Text ? text_.toULongLong() : unsigned_;
}

double FormatArg::asReal() const {
  switch (kind_) {
  case Kind::Signed: return double(signed_);
  case Kind::Unsigned:
  case Kind::Pointer: return double(unsigned_);
  case Kind::Real: return real_;
  case Kind::Text: return text_.toDouble();
  }
  return 0;
}

QString FormatArg::asText() const {
  switch (kind_) {
  case Kind::Signed: return QString::number(signed_);
  case Kind::Unsigned: return QString::number(unsigned_);
  case Kind::Pointer: return "0x" + QString::number(unsigned_, 16);
  case Kind::Real: return QString::number(real_);
  case Kind::Text: return text_;
  }
  return {};
}

namespace {

// One parsed conversion. A width or precision of -1 means that the format gave none, which differs
// from 0: "%.0s" cuts the text to nothing, "%s" leaves it whole.
struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  bool wide = false; // a 64-bit length modifier
  char conversion = 0;
};

// Parses one conversion after its '%'; i points at the first character after the '%'.
// Returns false for an unterminated conversion.
bool parseSpec(const QString& f, qsizetype& i, Spec& spec, const FormatArg* args, size_t count,
               size_t& next) {
  // Reads past the end give 0, so the look-ahead for "ll" and "I64" needs no length checks, and 0
  // ends each of the loops.
  const auto at = [&](qsizetype k) { return k < f.size() ? f[k].unicode() : 0; };
  while (at(i) && std::string_view("-+ #0").find(char(at(i))) != std::string_view::npos)
    spec.flags += char(at(i++));
  auto number = [&](int& out) {
    if (at(i) == '*') {
      ++i;
      // '*' takes its value from the same list as the conversions, ahead of the value to be
      // converted: "%*d" with 5 and 42 gives 42 in a field of five.
      out = next < count ? int(args[next++].asSigned()) : 0;
      return;
    }
    if (at(i) >= '0' && at(i) <= '9') {
      out = 0;
      // The cap applies after each digit, so the next step computes at most 100000 * 10 + 9 and a
      // long run of digits cannot overflow the int.
      while (at(i) >= '0' && at(i) <= '9')
        out = std::min(out * 10 + (at(i++) - '0'), 100000);
    }
  };
  number(spec.width);
  if (spec.width < -1) { // "*" with a negative value means left-justified
    spec.flags += '-';
    spec.width = -spec.width;
  }
  if (at(i) == '.') {
    ++i;
    // A '.' without digits means precision 0. A negative precision from '*' counts as none, since
    // the users of the field test for >= 0.
    spec.precision = 0;
    number(spec.precision);
  }
  // "I64" and "I32" must be tried before the bare 'I', which would otherwise take the letter and
  // leave '6' or '3' as the conversion.
  for (;;) {
    const char16_t c = at(i);
    if (c == 'l' && at(i + 1) == 'l') {
      spec.wide = true;
      i += 2;
    } else if (c == 'I' && at(i + 1) == '6' && at(i + 2) == '4') {
      spec.wide = true;
      i += 3;
    } else if (c == 'I' && at(i + 1) == '3' && at(i + 2) == '2') {
      i += 3;
    } else if (c == 'z' || c == 'j' || c == 't' || c == 'I') {
      spec.wide = true;
      ++i;
    } else if (c == 'l' || c == 'h' || c == 'L' || c == 'w') {
      ++i;
    } else {
      break;
    }
  }
  if (!at(i))
    return false;
  // A conversion character outside ASCII becomes '?', which formatOne treats as text like any
  // other unknown letter.
  spec.conversion = char(at(i) < 128 ? at(i) : '?');
  ++i;
  return true;
}

// Fills with spaces up to the width, on the right for the flag '-', else on the left. A text is
// never cut here, and a width of -1 returns it as it stands.
QString pad(const QString& text, const Spec& spec) {
  if (spec.width <= text.size())
    return text;
  const QString fill(spec.width - text.size(), ' ');
  return spec.flags.find('-') != std::string::npos ? text + fill : fill + text;
}

// Rebuilds a narrow format from the parsed parts and lets snprintf do the work: width 6, precision
// 2 and 'f' give "%6.2f", so 3.14159 becomes "  3.14". The caller must pass a value whose type
// matches length and conversion, as snprintf cannot check it.
QString printfNumber(const Spec& spec, const char* length, char conversion, auto value) {
  std::string f = "%" + spec.flags;
  if (spec.width >= 0)
    f += std::to_string(spec.width);
  if (spec.precision >= 0)
    f += "." + std::to_string(spec.precision);
  f += length;
  f += conversion;
  // The first call only measures. The buffer has one byte more for the terminating zero, which the
  // last resize drops again.
  const int n = std::snprintf(nullptr, 0, f.c_str(), value);
  if (n < 0)
    return {};
  std::string out(size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), f.c_str(), value);
  out.resize(size_t(n));
  return QString::fromStdString(out);
}

QString formatOne(const Spec& spec, const FormatArg& arg) {
  switch (spec.conversion) {
  case 'd':
  case 'i':
    // A text given to "%d" is shown as it is, where asSigned would turn a word into 0.
    if (arg.kind() == FormatArg::Kind::Text)
      return pad(arg.asText(), spec);
    return printfNumber(spec, "ll", 'd', (long long)arg.asSigned());
  case 'u':
  case 'x':
  case 'X':
  case 'o':
    return printfNumber(spec, "ll", spec.conversion, (unsigned long long)arg.asUnsigned(spec.wide));
  case 'f':
  case 'F':
  case 'e':
  case 'E':
  case 'g':
  case 'G':
  case 'a':
  case 'A':
    return printfNumber(spec, "", spec.conversion, arg.asReal());
  case 'p':
    // Sixteen upper-case hexadecimal digits without "0x", so the pointer 0x1a2b shows as
    // 0000000000001A2B.
    return pad(QString("%1").arg(arg.asUnsigned(true), 16, 16, QChar('0')).toUpper(), spec);
  case 'c':
  case 'C':
    if (arg.kind() == FormatArg::Kind::Text)
      return pad(arg.asText().left(1), spec);
    return pad(QString(QChar(char16_t(arg.asUnsigned(false)))), spec);
  case 's':
  case 'S':
  default: {
    QString text = arg.asText();
    if (spec.precision >= 0)
      text.truncate(spec.precision);
    return pad(text, spec);
  }
  }
}

} // namespace

QString FormatArgs(const QString& format, const FormatArg* args, size_t count) {
  QString out;
  out.reserve(format.size() + 16 * qsizetype(count));
  size_t next = 0;
  qsizetype i = 0;
  while (i < format.size()) {
    const QChar c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    Spec spec;
    // An unterminated conversion ends the output: "ab%5" gives "ab".
    if (!parseSpec(format, i, spec, args, count, next))
      break;
    if (spec.conversion == 'n')
      continue; // never write through an argument
    // With the list used up the conversion adds nothing, not even its padding, and the text after
    // it still follows.
    if (next < count)
      out += formatOne(spec, args[next++]);
  }
  return out;
}
