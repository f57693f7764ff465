// The edits of CXmlDocument: each one replaces a range of the text and adjusts the element
// table; new elements are parsed on their own first and grafted in, so that the table always
// describes the text.
#include "foundation/XmlDocument.h"

#include "foundation/XmlNodeWalker.h"
#include "foundation/XmlText.h"
#include "platform/Format.h"

namespace {

const char16_t* Utf16Of(const QString& s) {
  return reinterpret_cast<const char16_t*>(s.constData());
}

// Everything from 'a' upward passes, so letters outside ASCII are accepted without a table.
// Digits, '-' and '.' lie below the ranges: they may stand later in a name but not first.
bool isNameStart(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 'a';
}

// A tag or attribute name that cannot break the markup it is written into.
bool isSafeName(const QString& name) {
  if (name.isEmpty() || !isNameStart(name[0]))
    return false;
  // Each of these would end the name or start other markup: written as a tag, "a b" would become
  // the tag a with an attribute b.
  for (QChar c : name)
    if (IsXmlSpace(c.unicode()) || QStringView(u"<>=\\/?!\"'&").contains(c))
      return false;
  return true;
}

// The kind of markup when it scans as exactly one node of one of the kinds, else 0.
int singleNodeKind(const QString& markup, int kinds, int tokenFlags = 0) {
  if (markup.isEmpty())
    return 0;
  // The token has to cover the whole markup. This refuses text that closes its own node early: the
  // comment text "a-->b" gives "<!--a-->b-->", whose first token covers 8 of the 12 characters.
  const XmlToken tok = ScanXmlNode(Utf16Of(markup), 0, int(markup.size()));
  const bool single =
      (tok.kind & kinds) && tok.length == markup.size() && (tok.flags & tokenFlags) == tokenFlags;
  return single ? tok.kind : 0;
}

} // namespace

bool CXmlDocument::ReplaceText(int offset, int removed, const QString& inserted) {
  // The limit is tested before the text changes, so a false return leaves it as it was. The table
  // is not touched here; after a true return the caller has to bring it in line.
  if (text_.size() - removed + inserted.size() > kMaxDocumentLength)
    return false;
  text_.replace(offset, removed, inserted);
  return true;
}

// After the text changed by delta characters at offset within parent's content: the children
// of parent from offset on and everything after parent move; parent and its ancestors change
// length.
void CXmlDocument::AdjustPositions(int parent, int offset, int delta) {
  if (delta == 0)
    return;
  // A child that starts exactly at offset stands behind the inserted text, so it moves too. The
  // parent passed must be the innermost element holding the change: a child spanning the offset
  // would keep its old length.
  for (int c = At(parent).firstChild; c; c = At(c).next)
    if (At(c).start >= offset)
      ShiftSubtree(c, delta);
  // Climbs to entry 0. At each level the element takes on the length change and its later siblings
  // move with their subtrees, while earlier ones stay. Start and end tag lengths are left to the
  // caller.
  for (int node = parent;; node = At(node).parent) {
    At(node).length += delta;
    if (node == 0)
      break;
    for (int s = At(node).next; s; s = At(s).next)
      ShiftSubtree(s, delta);
  }
}

int CXmlDocument::LastChildBefore(int parent, int offset) const {
  int last = 0;
  // Stopping at the first child past the offset relies on the child list being in text order.
  for (int c = At(parent).firstChild; c && At(c).start < offset; c = At(c).next)
    last = c;
  return last;
}

int CXmlDocument::TrailingSpaceEnd(int offset) const {
  int q = offset;
  while (q < text_.size() && IsXmlSpace(text_[q].unicode()))
    ++q;
  return q;
}

// Copies the elements of sub whose top element starts in [from, to) into the table, moved by
// delta, the top ones as children of parent after previous. Returns the first top one.
int CXmlDocument::GraftElements(const CXmlDocument& sub, int from, int to, int delta, int parent,
                                int previous) {
  // Maps an index in sub to its new index here; 0 means not copied. A parent must come before its
  // children in sub's table, or they would be taken for children of a skipped element.
  std::vector<int> map(size_t(sub.nextFree_), 0);
  // Levels in sub count from 0, so below a parent of level 2 a top element gets 3 and its child 4.
  // Entry 0 is not an element, so directly below it the levels stay unchanged.
  const int levelBelow = parent ? At(parent).level + 1 : 0;
  int first = 0;
  for (int s = 1; s < sub.nextFree_; ++s) {
    const ElementPosition& se = sub.At(s);
    if (se.flags & kDeleted)
      continue;
    // A nested element follows its parent's fate; the range is tested for top elements alone.
    if (se.parent ? !map[size_t(se.parent)] : (se.start < from || se.start >= to))
      continue;
    const int e = NewEntry();
    // The reference is taken after NewEntry because a growing table may move its entries. The one
    // into sub is not affected, as sub has its own table.
    ElementPosition& ne = At(e);
    ne.start = se.start + delta;
    ne.length = se.length;
    ne.startTagLength = se.startTagLength;
    ne.endTagLength = se.endTagLength;
    // These two flags describe the element's own text and stay true after the move. The others
    // depend on its place in a list or on the old document.
    ne.flags = se.flags & (kNotEnded | kContentError);
    ne.level = se.level + levelBelow;
    map[size_t(s)] = e;
    if (se.parent) {
      LinkLastChild(map[size_t(se.parent)], e);
    } else {
      // Moving previous along keeps several top elements in their order.
      LinkAfter(parent, previous, e);
      previous = e;
      if (!first)
        first = e;
    }
  }
  return first;
}

// Inserts markup at the adding position of flags and grafts the elements of sub, whose text
// holds markup from subFrom on. nodeKind is the kind of the one node inserted, or 0.
bool CXmlDocument::InsertMarkup(const QString& markup, const CXmlDocument* sub, int subFrom,
                                int flags, int nodeKind) {
  // With kAddChild the markup goes into the current element after its current child; otherwise it
  // goes into the current parent, after the current node or element. With nothing to follow, it
  // goes to the end of the content.
  const bool childMode = flags & kAddChild;
  const bool lines = !(flags & kAddNoLines);
  int parent, after;
  bool afterNode = false;
  if (childMode) {
    if (!OnElement() || !IsListed(current_))
      return false;
    parent = current_;
    after = child_;
  } else {
    parent = parent_;
    after = current_;
    afterNode = nodeKind_ && nodeKind_ != kXmlElement;
  }
  if (parent && !IsListed(parent))
    return false;
  int at = ContentEnd(parent);
  if (afterNode || after) {
    at = afterNode ? nodeOffset_ + nodeLength_ : At(after).start + At(after).length;
    // Steps over the line break that already follows, so that the new node starts on its own line:
    // in "<a>\r\n<b/>\r\n</a>" the place after b moves from 9 to 11. If other text follows the
    // space, the place stays directly behind the node. The content end is the bound, so the markup
    // cannot land outside the parent.
    if (lines) {
      const int q = TrailingSpaceEnd(at);
      if (q == text_.size() || text_[q] == '<')
        at = std::min(q, ContentEnd(parent));
    }
  }
  const QString lineBreak = lines ? QStringLiteral("\r\n") : QString();
  QString insert = markup + lineBreak;
  // editAt and removed give the range replaced in the text, base is where the markup itself will
  // begin. They differ when a '>' or a line break is written before the markup.
  int editAt = at, removed = 0, base = at;
  enum { Plain, WasEmpty, WasUnended } shape = Plain;
  QString tag;
  if (parent) {
    const ElementPosition& p = At(parent);
    tag = GetTagNameAt(parent);
    // Without an end tag the parent's length covers its start tag alone, so the markup goes right
    // behind that and an end tag is written after it.
    if (p.flags & kNotEnded) {
      shape = WasUnended;
      at = editAt = ContentStart(parent);
      insert = lineBreak + markup + lineBreak + "</" + tag + ">";
      base = at + int(lineBreak.size());
    } else if (p.endTagLength == 0) {
      // An empty-element tag is opened by replacing its slash, and its old '>' then closes the new
      // end tag. Without line breaks, "<a/>" plus "<b/>" replaces the character at 2 by
      // "><b/></a", giving "<a><b/></a>" with base 3.
      const int slash = p.start + p.startTagLength - 2;
      if (slash <= p.start || text_[slash] != '/')
        return false;
      shape = WasEmpty;
      at = editAt = slash;
      removed = 1;
      insert = ">" + lineBreak + markup + lineBreak + "</" + tag;
      base = slash + 1 + int(lineBreak.size());
    } else if (p.length == p.startTagLength + p.endTagLength) {
      insert = lineBreak + insert;
      base = at + int(lineBreak.size());
    }
  }
  if (!ReplaceText(editAt, removed, insert))
    return false;
  const int delta = int(insert.size()) - removed;
  // The existing children move before the graft. Grafted elements already get their final offsets
  // and would otherwise be shifted twice.
  AdjustPositions(parent, at, delta);
  // The start tag lost its slash: "<a/>" had 4 characters, "<a>" has 3.
  if (shape == WasEmpty)
    At(parent).startTagLength -= 1;
  if (shape != Plain) {
    // The name plus "</" and ">".
    At(parent).endTagLength = int(tag.size()) + 3;
    At(parent).flags &= ~kNotEnded;
  }
  // Children behind the insertion have moved past base by now, so this finds the one the new
  // elements must follow.
  const int previous = LastChildBefore(parent, base);
  int first = 0;
  if (sub) {
    // The offset difference carries sub's positions over: markup from 21 in sub, placed at 50
    // here, moves by 29.
    first = GraftElements(*sub, subFrom, subFrom + int(markup.size()), base - subFrom, parent,
                          previous);
    if (sub->At(0).flags & kIllFormed)
      At(0).flags |= kIllFormed;
    if (sub->At(0).flags & kContentError)
      At(parent).flags |= kContentError;
  }
  if (childMode) {
    // The current element stays. A node that is not an element leaves no current child.
    child_ = first;
  } else if (first) {
    current_ = first;
    child_ = 0;
    SetNode(kXmlElement, At(first).start, 0);
  } else if (nodeKind) {
    // Such a node has no table entry. The current element becomes the one before it, and the node
    // itself is held by kind, offset and length.
    current_ = previous;
    child_ = 0;
    SetNode(nodeKind, base, int(markup.size()));
  }
  return true;
}

// ---- Attributes

bool CXmlDocument::SetAttribute(int element, const QString& name, const QString& value) {
  if (!isSafeName(name))
    return false;
  XmlAttributeMatch m;
  bool pi = false;
  if (!SearchAttribute(element, name, &m, &pi))
    return false;
  // The quotes are escaped in the value, so it cannot end the attribute early.
  const QString quoted = '"' + EscapeText(value, kXmlEscapeQuotes) + '"';
  int at = m.insertAt, removed = 0;
  QString insert = ' ' + name + '=' + quoted;
  // Four cases: an existing value is replaced together with its quotes; a name with '=' gets the
  // value behind it; a bare name gets '=' and the value, so "<a x>" becomes "<a x=\"1\">"; an
  // absent attribute is inserted whole with a space before it.
  if (m.hasValue) {
    at = m.replaceStart;
    removed = m.replaceEnd - m.replaceStart;
    insert = quoted;
  } else if (m.found) {
    at = m.equalsEnd ? m.equalsEnd : m.nameEnd;
    insert = (m.equalsEnd ? QString() : QStringLiteral("=")) + quoted;
  }
  if (!ReplaceText(at, removed, insert))
    return false;
  const int delta = int(insert.size()) - removed;
  // A processing instruction is not in the table: its length is kept in nodeLength_, and the
  // change counts as content of the current parent.
  if (pi) {
    nodeLength_ += delta;
    AdjustPositions(parent_, at, delta);
  } else {
    // The attribute lies in the start tag, which AdjustPositions does not lengthen; the content
    // start would be wrong without this.
    At(element).startTagLength += delta;
    AdjustPositions(element, at, delta);
  }
  return true;
}

bool CXmlDocument::SetAttributeInt(int element, const QString& name, int value) {
  return SetAttribute(element, name, FormatText(u"%d", value));
}

// ---- Adding

bool CXmlDocument::AddElement(const QString& tag, const QString& text, int flags) {
  if (!isSafeName(tag) || ((flags & kAddStartOnly) && !text.isEmpty()))
    return false;
  QString markup = '<' + tag;
  if (!text.isEmpty())
    markup += '>' + ((flags & kAddCdata) ? EncodeCdata(text) : EscapeText(text, flags)) + "</" +
              tag + '>';
  else if (flags & kAddStartOnly)
    markup += '>';
  else
    markup += (flags & kAddSpaceSlash) ? " />" : "/>";
  // The markup is parsed on its own to get table entries for it, under the same document flags so
  // that names compare alike.
  CXmlDocument sub;
  sub.docFlags_ = docFlags_;
  sub.ParseText(markup);
  return InsertMarkup(markup, &sub, 0, flags, kXmlElement);
}

bool CXmlDocument::AddElement(const QString& tag, int value, int flags) {
  return AddElement(tag, FormatText(u"%d", value), flags);
}

// The markup of a node of that kind with the text; empty when the text cannot stand in it.
QString CXmlDocument::FormatNode(int kind, const QString& text, int flags) {
  switch (kind) {
  case kXmlElement: return '<' + text + "/>";
  case kXmlText:
  case kXmlWhitespace: return EscapeText(text, flags);
  // A section cannot hold its own end mark. The empty result makes the callers refuse the text.
  case kXmlCdata: return text.contains(u"]]>") ? QString() : "<![CDATA[" + text + "]]>";
  case kXmlProcessingInstruction: return "<?" + text + "?>";
  case kXmlComment: return "<!--" + text + "-->";
  case kXmlDoctype: return text;
  default: return {};
  }
}

// The kinds that formatted markup of a kind may scan as.
static int scanKinds(int kind) {
  // Text of spaces alone scans as whitespace, and a whitespace node given other text scans as
  // text, so either kind is accepted for both.
  return kind == kXmlText || kind == kXmlWhitespace ? kXmlText | kXmlWhitespace : kind;
}

bool CXmlDocument::AddNode(int kind, const QString& text, int flags) {
  const QString markup = FormatNode(kind, text, flags);
  const int scanned =
      singleNodeKind(markup, scanKinds(kind), kind == kXmlElement ? kXmlTokenEmptyElement : 0);
  if (!scanned)
    return false;
  if (kind != kXmlElement)
    return InsertMarkup(markup, nullptr, 0,
                        scanned & (kXmlText | kXmlWhitespace) ? flags | kAddNoLines : flags,
                        scanned);
  CXmlDocument sub;
  sub.docFlags_ = docFlags_;
  sub.ParseText(markup);
  return InsertMarkup(markup, &sub, 0, flags, kXmlElement);
}

bool CXmlDocument::AddSubDocument(const QString& markup, int flags) {
  if (markup.isEmpty())
    return false;
  CXmlDocument sub;
  sub.docFlags_ = docFlags_;
  sub.ParseText(markup);
  const int top = sub.At(0).firstChild;
  // Markup that is not well-formed, or has no element, is still inserted as it stands, so false
  // does not mean that the document is unchanged.
  if (!top || (sub.At(0).flags & kIllFormed)) {
    InsertMarkup(sub.text_, &sub, 0, flags | kAddNoLines, 0);
    return false;
  }
  // The prev of a first child is the last child. The range from the first to the last top element
  // leaves out a declaration or comments around them: in "<?xml version=\"1.0\"?><a/>" it is 21 to
  // 25.
  const int last = sub.At(top).prev;
  const int from = sub.At(top).start;
  const int to = sub.At(last).start + sub.At(last).length;
  return InsertMarkup(sub.text_.mid(from, to - from), &sub, from, flags, 0) && top == last;
}

// ---- Content

QString CXmlDocument::GetElementContent() const {
  if (!OnElement() || !IsListed(current_))
    return {};
  return text_.mid(ContentStart(current_), ContentEnd(current_) - ContentStart(current_));
}

QString CXmlDocument::GetOuterMarkup() const {
  if (!OnElement() || !IsListed(current_))
    return {};
  const int from = At(current_).start;
  int to = from + At(current_).length;
  // Takes in the space up to the next tag, the same range that RemoveElement cuts.
  const int q = TrailingSpaceEnd(to);
  if (q < text_.size() && text_[q] == '<')
    to = q;
  return text_.mid(from, to - from);
}

// Replaces the content of element by markup, whose elements sub (when given) holds.
bool CXmlDocument::ReplaceContent(int element, const QString& markup, const CXmlDocument* sub) {
  // A copy, because the entry changes below while the old values are still needed.
  const ElementPosition e = At(element);
  const QString tag = GetTagNameAt(element);
  int at = ContentStart(element), removed = 0, base = at;
  QString insert = markup;
  enum { Plain, WasEmpty, WasUnended } shape = Plain;
  if (e.flags & kNotEnded) {
    shape = WasUnended;
    insert = markup + "</" + tag + '>';
  } else if (e.endTagLength == 0) {
    if (markup.isEmpty())
      return true;
    const int slash = e.start + e.startTagLength - 2;
    if (slash <= e.start || text_[slash] != '/')
      return false;
    shape = WasEmpty;
    at = slash;
    removed = 1;
    insert = '>' + markup + "</" + tag;
    base = slash + 1;
  } else {
    removed = ContentEnd(element) - at;
  }
  // Tested here although ReplaceText tests it too: the children are deleted first, and a refusal
  // after that would leave their text without entries.
  if (text_.size() - removed + insert.size() > kMaxDocumentLength)
    return false;
  for (int c = e.firstChild; c;) {
    // Read before the entry is deleted, so the walk does not depend on what deletion does to its
    // links.
    const int next = At(c).next;
    DeleteSubtree(c);
    c = next;
  }
  ReplaceText(at, removed, insert);
  AdjustPositions(element, at, int(insert.size()) - removed);
  ElementPosition& changed = At(element);
  if (shape == WasEmpty)
    changed.startTagLength -= 1;
  if (shape != Plain) {
    changed.endTagLength = int(tag.size()) + 3;
    changed.flags &= ~kNotEnded;
  }
  // The content the error lay in is gone; the flag is set again below if the new content has one.
  changed.flags &= ~kContentError;
  if (sub) {
    GraftElements(*sub, 0, int(markup.size()), base, element, 0);
    if (sub->At(0).flags & kIllFormed)
      At(0).flags |= kIllFormed;
    // Looked up again rather than through the earlier reference, since grafting may have moved the
    // table.
    if (sub->At(0).flags & kContentError)
      At(element).flags |= kContentError;
  }
  child_ = 0;
  // A saved position may name one of the deleted children.
  DropSavedPositions();
  return true;
}

bool CXmlDocument::SetElementContent(const QString& markup) {
  if (!OnElement() || !IsListed(current_))
    return false;
  CXmlDocument sub;
  sub.docFlags_ = docFlags_;
  sub.ParseText(markup);
  // The content is replaced even when the markup is not well-formed; the result then is false.
  return ReplaceContent(current_, markup, &sub) && !(sub.At(0).flags & kIllFormed);
}

bool CXmlDocument::SetData(const QString& text, int flags) {
  if (nodeKind_ && nodeKind_ != kXmlElement) {
    if (nodeKind_ == kXmlDoctype || nodeKind_ == kXmlLoneEndTag || nodeKind_ == kXmlNodeError)
      return false;
    const QString markup = FormatNode(nodeKind_, text, flags);
    const int kind = singleNodeKind(markup, scanKinds(nodeKind_));
    if (!kind || !ReplaceText(nodeOffset_, nodeLength_, markup))
      return false;
    // Uses the old nodeLength_, so it has to come before SetNode stores the new one.
    AdjustPositions(parent_, nodeOffset_, int(markup.size()) - nodeLength_);
    SetNode(kind, nodeOffset_, int(markup.size()));
    return true;
  }
  // An element with child elements is refused, so setting its text cannot discard them.
  if (!OnElement() || !IsListed(current_) || At(current_).firstChild)
    return false;
  return ReplaceContent(current_, (flags & kAddCdata) ? EncodeCdata(text) : EscapeText(text, flags),
                        nullptr);
}

bool CXmlDocument::SetData(int value) { return SetData(FormatText(u"%d", value)); }

// ---- Removing

bool CXmlDocument::RemoveCurrent(bool child, bool withSpace) {
  const int e = child ? child_ : current_;
  if (!OnElement() || !IsListed(e))
    return false;
  const int parent = At(e).parent;
  const int from = At(e).start;
  int to = from + At(e).length;
  if (withSpace) {
    const int q = TrailingSpaceEnd(to);
    if (q < text_.size() && text_[q] == '<')
      to = q;
  }
  // The prev of a first child is the last child, so it has to be ruled out: removing the first of
  // three would otherwise make the third current.
  const int previous = At(parent).firstChild == e ? 0 : At(e).prev;
  // Unlinked before the positions move, so the removed element is not among the children shifted.
  // The text only shrinks, so the length limit cannot refuse the cut.
  DeleteSubtree(e);
  ReplaceText(from, to - from, {});
  AdjustPositions(parent, from, from - to);
  if (child) {
    child_ = previous;
  } else {
    current_ = previous;
    child_ = 0;
    // With no element before the cut the position is on no node, which leaves the parent's content
    // without a current place.
    SetNode(previous ? kXmlElement : 0, previous ? At(previous).start : 0, 0);
  }
  DropSavedPositions();
  return true;
}

bool CXmlDocument::RemoveElement() { return RemoveCurrent(false, true); }

bool CXmlDocument::RemoveChildElement() { return RemoveCurrent(true, true); }

bool CXmlDocument::RemoveNode() {
  const int parent = parent_;
  int from;
  if (nodeKind_ && nodeKind_ != kXmlElement) {
    from = nodeOffset_;
    ReplaceText(from, nodeLength_, {});
    AdjustPositions(parent, from, -nodeLength_);
  } else {
    // The space after the element is kept here, being a node of its own.
    from = IsListed(current_) ? At(current_).start : 0;
    if (!RemoveCurrent(false, false))
      return false;
  }
  // The node before the cut becomes current.
  XmlNodeWalker walker(*this, parent, ContentStart(parent));
  // The content is scanned anew because a cut can join two texts: removing the comment from
  // "x<!--c-->y" leaves "xy", and that whole text becomes current. beforeLast is the last element
  // ahead of the node found, not that node itself.
  XmlNodeWalker::Node node, last;
  int before = 0, beforeLast = 0;
  while (walker.Next(node) && node.offset < from) {
    beforeLast = before;
    last = node;
    if (node.element)
      before = node.element;
  }
  GotoNode(last.element, last.kind, last.offset, last.length, beforeLast);
  return true;
}
