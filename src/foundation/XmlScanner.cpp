/*
 * Cuts XML text into nodes and finds attributes inside a tag, working on character positions
 * without building a tree. A Scan serves one call: run picks a reader by the characters after '<',
 * and the reader's result is closed by finish, which sets kind and length. Malformed markup gives
 * an error token whose length still tells the caller where to go on. The attribute search is
 * separate: AttributeTokens splits a tag into names, signs and values, and FindXmlAttribute keeps
 * track of the ranges to read, replace or insert at.
 */
#include "foundation/XmlScanner.h"

#include "platform/Format.h"

#include <algorithm>
#include <vector>

namespace {

// The test c >= 'a' takes in every code unit above ASCII, so tag names in other scripts need no
// table.
bool isNameStart(char16_t c) { return (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 'a'; }
bool isQuote(char16_t c) { return c == '"' || c == '\''; }

// Reads one node and is then used up: finish moves tok_ out, so run must be called once per
// object. Nested nodes in a DOCTYPE get a Scan of their own.
class Scan {
public:
  Scan(const char16_t* t, int pos, int end) : t_(t), pos_(pos), end_(end) { tok_.start = pos; }

  XmlToken run() {
    if (pos_ >= end_)
      return finish(kXmlScanEnd, pos_);
    if (t_[pos_] != '<')
      return textRun();
    if (pos_ + 1 >= end_)
      return unterminated(u"tag");
    const char16_t c = t_[pos_ + 1];
    if (isNameStart(c))
      return startTag();
    if (c == '/')
      return endTag();
    if (c == '?')
      return closedBy(kXmlProcessingInstruction, pos_ + 2, u'?', u'?', 1,
                      u"Processing instruction");
    if (c == '!')
      return declaration();
    return error(u"tag name character");
  }

private:
  XmlToken finish(int kind, int endPos) {
    tok_.kind = kind;
    // The length always counts from pos_. For an error token it is therefore the distance to the
    // point where scanning resumes, not the size of the faulty part.
    tok_.length = endPos - pos_;
    return std::move(tok_);
  }

  XmlToken unterminated(const char16_t* what) {
    tok_.text = FormatText(u"%s at offset %d unterminated", what, pos_);
    // With no end found, the error takes the whole rest of the text, so a caller that adds the
    // length lands on end_.
    return finish(kXmlScanError, end_);
  }

  XmlToken textRun() {
    int kind = kXmlWhitespace;
    int i = pos_;
    for (; i < end_ && t_[i] != '<'; ++i)
      if (!IsXmlSpace(t_[i]))
        kind = kXmlText;
    return finish(kind, i);
  }

  // The '>' that ends a tag body from i, outside quoted attribute values; -1 at the end of the
  // text; with stopAtLt, the position of a '<' outside quotes as -2 - position.
  int tagBodyEnd(int i, bool stopAtLt) const {
    // armed is set by an '=' and cleared by the next character that is not a space; a quoted value
    // opens only if that character is a quote. So in a="x>y" the '>' is passed over, while a quote
    // elsewhere hides nothing.
    bool armed = false;
    char16_t quote = 0;
    char16_t prev = i > 0 ? t_[i - 1] : 0;
    for (; i < end_; ++i) {
      const char16_t c = t_[i];
      if (quote) {
        if (c == quote)
          quote = 0;
      } else if (stopAtLt && c == '<') {
        // Position 0 becomes -2 and position 5 becomes -7, which leaves -1 free for "not found".
        // The caller undoes it with the same formula: -2 - (-7) = 5.
        return -2 - i;
      } else if (c == '>') {
        return i;
      } else if (c == '=' && prev != '=') {
        armed = true;
      } else if (armed && !IsXmlSpace(c)) {
        armed = false;
        if (isQuote(c))
          quote = c;
      }
      prev = c;
    }
    return -1;
  }

  XmlToken startTag() {
    int i = pos_ + 1;
    while (i < end_ && !IsXmlSpace(t_[i]) && t_[i] != '/' && t_[i] != '>')
      ++i;
    const int nameEnd = i;
    tok_.text = QString::fromUtf16(t_ + pos_ + 1, nameEnd - pos_ - 1);
    const int close = tagBodyEnd(i, false);
    if (close < 0)
      return unterminated(u"Element tag");
    // attributeFault touches tok_ only when it reports a fault, so the tag name stored above
    // survives when there is none.
    if (const XmlToken bad = attributeFault(nameEnd, close); !bad.text.isEmpty())
      return bad;
    if (t_[close - 1] == '/') {
      const int slash = close - 1;
      // The slash closes the element only right after the tag name, a space or a quote. In "<a
      // href=x/>" it belongs to the unquoted value, so this stays an open start tag.
      if (slash == nameEnd || IsXmlSpace(t_[slash - 1]) || isQuote(t_[slash - 1]))
        tok_.flags |= kXmlTokenEmptyElement;
    }
    return finish(kXmlElement, close + 1);
  }

  int skipSpace(int i, int limit) const {
    while (i < limit && IsXmlSpace(t_[i]))
      ++i;
    return i;
  }

  // What makes the attributes of a start tag ill-formed, as an error token; no text when nothing
  // does. Names without values and unquoted values stay with the rules of the tag's end.
  XmlToken attributeFault(int i, int close) {
    std::vector<QStringView> names;
    const auto fault = [&](const QString& text, int resumeAt) {
      tok_.text = text;
      return finish(kXmlScanError, resumeAt);
    };
    // Each round reads one name="value" pair. Most faults resume after the tag's '>', so the rest
    // of a bad tag is not read as text.
    for (;;) {
      const int spaceStart = i;
      i = skipSpace(i, close);
      const bool spaced = i > spaceStart;
      if (i >= close || t_[i] == '/')
        return {};
      if (isQuote(t_[i]))
        return fault(FormatText(u"Attribute value at offset %d has no name", i), close + 1);
      const int nameStart = i;
      while (i < close && !IsXmlSpace(t_[i]) && t_[i] != '=' && t_[i] != '/' && !isQuote(t_[i]))
        ++i;
      const QStringView name(t_ + nameStart, i - nameStart);
      // The first name always follows a space, because the tag name ended at one. This catches
      // later pairs run together, as in x="1"y="2".
      if (!spaced)
        return fault(FormatText(u"Attribute at offset %d ('%s') does not follow a space", nameStart,
                                name.toString()),
                     close + 1);
      if (std::find(names.begin(), names.end(), name) != names.end())
        return fault(
            FormatText(u"Attribute at offset %d ('%s') given twice", nameStart, name.toString()),
            close + 1);
      names.push_back(name);
      i = skipSpace(i, close);
      if (i >= close || t_[i] != '=')
        return {};
      i = skipSpace(i + 1, close);
      if (i >= close || !isQuote(t_[i]))
        return {};
      const int quoteAt = i;
      // The error ends at the '<' itself. In '<a x="1><b y="2">' the quote pairs up with the one
      // after y=, and scanning goes on at the b tag instead of losing it.
      for (++i; i < close && t_[i] != t_[quoteAt]; ++i)
        if (t_[i] == '<') // a value left open runs into the next tag
          return fault(FormatText(u"Attribute value at offset %d holds '<' or has no end", quoteAt),
                       i);
      ++i;
    }
  }

  XmlToken endTag() {
    int i = pos_ + 2;
    while (i < end_ && !IsXmlSpace(t_[i]) && t_[i] != '/' && t_[i] != '>')
      ++i;
    tok_.text = QString::fromUtf16(t_ + pos_ + 2, i - pos_ - 2);
    // Whatever stands between the name and the '>' is skipped, so spaces before the '>' do no
    // harm.
    for (; i < end_; ++i)
      if (t_[i] == '>')
        return finish(kXmlScanEndTag, i + 1);
    return unterminated(u"Element end tag");
  }

  // A node that ends at the first '>' from 'from' preceded by count characters c1 (and c2).
  XmlToken closedBy(int kind, int from, char16_t c1, char16_t c2, int count, const char16_t* what) {
    for (int i = from; i < end_; ++i) {
      if (t_[i] != '>')
        continue;
      // Looking back stays inside the node, because callers start at least count characters after
      // its '<'.
      if (t_[i - 1] == c1 && (count == 1 || t_[i - 2] == c2))
        return finish(kind, i + 1);
    }
    return unterminated(what);
  }

  XmlToken declaration() {
    if (pos_ + 2 >= end_)
      return unterminated(u"tag");
    const char16_t c = t_[pos_ + 2];
    if (c == '-') {
      if (pos_ + 3 >= end_)
        return unterminated(u"tag");
      if (t_[pos_ + 3] != '-')
        return error(u"comment tag");
      return closedBy(kXmlComment, pos_ + 4, u'-', u'-', 2, u"Comment");
    }
    if (c == '[') {
      if (pos_ + 3 >= end_)
        return unterminated(u"tag");
      if (t_[pos_ + 3] != 'C')
        return error(u"tag");
      return closedBy(kXmlCdata, pos_ + 4, u']', u']', 2, u"CDATA Section");
    }
    if (c == 'D')
      return doctype();
    // DTD declarations (ELEMENT, ENTITY, ATTLIST, NOTATION) begin with one of these letters.
    // doctype() meets them as nested nodes and skips each as a whole.
    if (c == 'E' || c == 'A' || c == 'N') {
      const int close = markupDeclarationEnd(pos_ + 2);
      return close < 0 ? unterminated(u"Doctype") : finish(kXmlDoctype, close + 1);
    }
    return error(u"! tag");
  }

  // Quotes open anywhere here, unlike in tagBodyEnd, since a declaration such as '<!ENTITY e
  // "a>b">' has values without an '='.
  int markupDeclarationEnd(int i) const {
    char16_t quote = 0;
    for (; i < end_; ++i) {
      const char16_t c = t_[i];
      if (quote) {
        if (c == quote)
          quote = 0;
      } else if (isQuote(c)) {
        quote = c;
      } else if (c == '>') {
        return i;
      }
    }
    return -1;
  }

  // Nested nodes are read by the same rules; a nested DOCTYPE only deepens the count, so that
  // hostile input cannot recurse.
  XmlToken doctype() {
    // The count starts at 1 for this DOCTYPE's own '>'. Other nested nodes are scanned and stepped
    // over whole, so a '>' inside a comment does not lower it.
    int depth = 1;
    for (int i = pos_ + 2; i < end_;) {
      const char16_t c = t_[i];
      if (c == '>') {
        ++i;
        if (--depth == 0)
          return finish(kXmlDoctype, i);
      } else if (c != '<') {
        ++i;
      } else if (i + 2 < end_ && t_[i + 1] == '!' && t_[i + 2] == 'D') {
        ++depth;
        i += 3;
      } else {
        const XmlToken nested = Scan(t_, i, end_).run();
        // An error that reaches the end means nothing is left to close the DOCTYPE. A shorter
        // error is stepped over; it covers at least its '<', so the loop always advances.
        if (nested.start + nested.length >= end_ && nested.kind == kXmlScanError)
          break;
        i = nested.start + nested.length;
      }
    }
    return unterminated(u"Doctype");
  }

  XmlToken error(const char16_t* what) {
    tok_.text = FormatText(u"Incorrect %s at offset %d", what, pos_);
    // The error runs through the next '>' but stops before a '<' outside quotes, so the following
    // node is still read. In "<1 <b>" it covers the three characters "<1 ". With neither found,
    // the message is replaced by the one for an unterminated tag.
    const int close = tagBodyEnd(pos_ + 1, true);
    if (close >= 0)
      return finish(kXmlScanError, close + 1);
    if (close <= -2)
      return finish(kXmlScanError, -2 - close);
    return unterminated(u"tag");
  }

  const char16_t* t_;
  int pos_;
  int end_;
  XmlToken tok_;
};

} // namespace

XmlToken ScanXmlNode(const char16_t* text, int pos, int end) { return Scan(text, pos, end).run(); }

bool XmlNameMatches(QStringView actual, QStringView requested, bool ignoreCase) {
  if (actual.isEmpty() || requested.size() < actual.size())
    return false;
  const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
  if (requested.left(actual.size()).compare(actual, cs) != 0)
    return false;
  // A request may go on after the name, as in "item[2]" or "a/b". The delimiter check keeps the
  // name "item" from matching a request for "items".
  return requested.size() == actual.size() ||
         QStringView(u" =/[]").contains(requested[actual.size()]);
}

namespace {

// start and end span the quotes of a quoted value, while valueStart and valueEnd lie inside them.
// For other tokens both ranges are equal.
struct AttributeToken {
  int start = 0;
  int end = 0;
  bool quoted = false;
  int valueStart = 0;
  int valueEnd = 0;
  bool is(char16_t c, const char16_t* t) const {
    return !quoted && end - start == 1 && t[start] == c;
  }
};

class AttributeTokens {
public:
  AttributeTokens(const char16_t* t, int from, int limit) : t_(t), pos_(from), limit_(limit) {}

  bool next(AttributeToken& k) {
    while (pos_ < limit_ && IsXmlSpace(t_[pos_]))
      ++pos_;
    if (pos_ >= limit_)
      return false;
    const char16_t c = t_[pos_];
    k = AttributeToken{pos_, pos_ + 1, false, pos_, pos_ + 1};
    if (c == '"' || c == '\'') {
      int q = pos_ + 1;
      while (q < limit_ && t_[q] != c)
        ++q;
      k.quoted = true;
      k.valueStart = pos_ + 1;
      k.valueEnd = q;
      k.end = q < limit_ ? q + 1 : limit_;
    } else if (afterEquals_ && c != '>') {
      int q = pos_;
      while (q < limit_ && !IsXmlSpace(t_[q]) && t_[q] != '>')
        ++q;
      k.end = k.valueEnd = q;
    } else if (!QStringView(u"=>/?").contains(QChar(c))) {
      int q = pos_;
      while (q < limit_ && !IsXmlSpace(t_[q]) && !QStringView(u"=>/?").contains(QChar(t_[q])))
        ++q;
      k.end = k.valueEnd = q;
    }
    afterEquals_ = k.is('=', t_);
    pos_ = k.end;
    return true;
  }

private:
  const char16_t* t_;
  int pos_;
  int limit_;
  bool afterEquals_ = false;
};

} // namespace

XmlAttributeMatch FindXmlAttribute(const char16_t* t, int from, int limit, int closeAt,
                                   QStringView name, bool ignoreCase) {
  XmlAttributeMatch m;
  // closeAt is clamped into [from, limit] first, and the tokens are read only up to it. That keeps
  // every range reported below inside the tag.
  closeAt = std::max(from, std::min(closeAt, limit));
  AttributeTokens tokens(t, from, closeAt);
  AttributeToken k;
  int prevEnd = from;
  if (tokens.next(k))
    prevEnd = k.end; // the tag name
  bool expectValue = false;
  bool pending = false; // the requested name was seen; its '=' and value may follow
  while (tokens.next(k)) {
    // While a value is expected, '/' and '?' may begin it, so they end the search only at other
    // times.
    if (k.is('>', t) || (!expectValue && (k.is('/', t) || k.is('?', t))))
      break;
    if (k.is('=', t)) {
      expectValue = true;
      if (pending)
        m.equalsEnd = k.end;
      prevEnd = k.end;
      continue;
    }
    if (expectValue) {
      expectValue = false;
      // With 'a x="1"' read from 0 and x requested, the quoted token spans 4 to 7: the value is 5
      // to 6, and the range to replace, quotes included, is 4 to 7.
      if (pending) {
        m.found = m.hasValue = true;
        m.valueStart = k.quoted ? k.valueStart : k.start;
        m.valueEnd = k.quoted ? k.valueEnd : k.end;
        m.replaceStart = k.start;
        m.replaceEnd = k.end;
        m.equalsEnd = 0;
        return m;
      }
      prevEnd = k.end;
      continue;
    }
    // Another token where an '=' could have stood means the requested name has no value. The
    // search stops before prevEnd moves past that name.
    if (pending)
      break;
    prevEnd = k.end;
    // A quoted string without an '=' before it is never taken as a name, though a new attribute
    // still goes after it.
    if (k.quoted)
      continue;
    if (m.firstNameStart < 0) {
      m.firstNameStart = k.start;
      m.firstNameEnd = k.end;
    }
    if (XmlNameMatches(QStringView(t + k.start, k.end - k.start), name, ignoreCase)) {
      pending = true;
      m.nameEnd = k.end;
    }
  }
  m.found = pending;
  // prevEnd is the end of the last token read, so a new attribute lands after the existing ones
  // and before the closing signs.
  m.insertAt = std::min(prevEnd, closeAt);
  return m;
}
