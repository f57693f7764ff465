#pragma once
// printf-style formatting with the conventions of the Windows wide printf family, type-safe.
//
// The system's formats are written as they stand ("%s" takes a text, wide or narrow; "%d", "%u",
// "%x", "%X", "%o", "%c", "%f", "%e", "%g", "%p", "%%"; flags "-+ #0", width and precision, "*";
// length modifiers h, l, ll, I64, I32, z, j, t, L, w are accepted). Each argument is formatted by
// its real type, so a mismatch can garble the text but never read memory. A missing argument
// formats as nothing. Narrow texts and "ANSI" output are UTF-8.

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

class FormatArg {
public:
  enum class Kind { Signed, Unsigned, Real, Text, Pointer };

  template <std::integral T> FormatArg(T v) {
    if constexpr (std::is_same_v<T, bool>)
      setSigned(v ? 1 : 0);
    else if constexpr (std::is_signed_v<T>)
      setSigned(std::int64_t(v));
    else
      setUnsigned(std::uint64_t(v), sizeof(T) <= 4);
  }
  template <class E>
  requires std::is_enum_v<E> FormatArg(E v) : FormatArg(std::underlying_type_t<E>(v)) {}
  FormatArg(double v) : kind_(Kind::Real), real_(v) {}
  FormatArg(float v) : kind_(Kind::Real), real_(v) {}
  FormatArg(QChar c) : FormatArg(c.unicode()) {}
  FormatArg(const QString& s) : kind_(Kind::Text), text_(s) {}
  FormatArg(const char* s)
      : kind_(Kind::Text), text_(s ? QString::fromUtf8(s) : QString("(null)")) {}
  FormatArg(const char16_t* s)
      : kind_(Kind::Text), text_(s ? QString::fromUtf16(s) : QString("(null)")) {}
  // What QString::utf16 gives: 16-bit characters, text like the above, never a pointer.
  FormatArg(const unsigned short* s) : FormatArg(reinterpret_cast<const char16_t*>(s)) {}
  // Wide characters are 32 bits here: refused, so that qUtf16Printable and the like never pass
  // for text (take the QString itself).
  FormatArg(const wchar_t* s) = delete;
  FormatArg(const QByteArray& s) : kind_(Kind::Text), text_(QString::fromUtf8(s)) {}
  FormatArg(const std::string& s) : kind_(Kind::Text), text_(QString::fromStdString(s)) {}
  FormatArg(std::string_view s)
      : kind_(Kind::Text), text_(QString::fromUtf8(s.data(), qsizetype(s.size()))) {}
  FormatArg(const std::u16string& s) : kind_(Kind::Text), text_(QString::fromStdU16String(s)) {}
  FormatArg(const void* p) : kind_(Kind::Pointer), unsigned_(std::uintptr_t(p)) {}

  Kind kind() const { return kind_; }
  std::int64_t asSigned() const;
  std::uint64_t asUnsigned(bool wide) const;
  double asReal() const;
  QString asText() const;

private:
  void setSigned(std::int64_t v) {
    kind_ = Kind::Signed;
    signed_ = v;
    narrow_ = v >= INT32_MIN && v <= INT32_MAX;
  }
  void setUnsigned(std::uint64_t v, bool narrow) {
    kind_ = Kind::Unsigned;
    unsigned_ = v;
    narrow_ = narrow;
  }
  Kind kind_ = Kind::Signed;
  std::int64_t signed_ = 0;
  std::uint64_t unsigned_ = 0;
  double real_ = 0;
  bool narrow_ = true;
  QString text_;
};

QString FormatArgs(const QString& format, const FormatArg* args, size_t count);

template <class... A> QString FormatText(const QString& format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return FormatArgs(format, nullptr, 0);
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatArgs(format, list, sizeof...(A));
  }
}

template <class... A> QString FormatText(const char16_t* format, const A&... args) {
  return FormatText(QString::fromUtf16(format), args...);
}

// The same, giving the system's "ANSI" bytes (UTF-8).
template <class F, class... A> QByteArray FormatAnsi(const F& format, const A&... args) {
  return FormatText(format, args...).toUtf8();
}
