/*
 * Keeps an XML document as its text plus a table of element positions, and reads both through a
 * movable position. Parsing scans the text and links the table entries by index, with entry 0
 * standing for the whole document. Names, values and nodes other than elements are not stored but
 * cut from the text when asked for, so the offsets in the table must match the text at all times.
 * Parse errors are noted in result_ and flagged on entry 0, and the scan goes on past them.
 */
#include "foundation/XmlDocument.h"

#include "foundation/AtomicWrite.h"
#include "foundation/XmlNodeWalker.h"
#include "foundation/XmlText.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The pointer is good only until the string is changed or destroyed.
const char16_t* utf16(const QString& s) { return reinterpret_cast<const char16_t*>(s.constData()); }

// The C runtime's message for an error number, cut before its first line break.
QString oneLineError(int error) {
  const QString message = QString::fromLocal8Bit(std::strerror(error));
  qsizetype cut = 0;
  while (cut < message.size() && message[cut] != '\r' && message[cut] != '\n')
    ++cut;
  return message.left(cut);
}

// The part of a node between its opening and closing marks ("<!--" and "-->" and the like).
QString innerOf(const QString& text, int offset, int length, int head, int tail) {
  // A node too short to hold both marks, such as one cut off by the end of the text, gives a null
  // text instead of a negative length.
  if (length < head + tail)
    return {};
  return text.mid(offset + head, length - head - tail);
}

} // namespace

XmlNodeWalker::XmlNodeWalker(const CXmlDocument& doc, int parent, int from)
    : doc_(doc), pos_(from), end_(doc.ContentEnd(parent)), child_(doc.At(parent).firstChild) {}

// Lists the nodes directly inside one parent in text order. Elements come from the table and are
// stepped over whole, so their content is not visited; whatever lies between them is scanned from
// the text.
bool XmlNodeWalker::Next(Node& node) {
  if (pos_ >= end_)
    return false;
  // The walk may start in the middle of the content, so children that begin before the position
  // are passed over first.
  while (child_ && doc_.At(child_).start < pos_)
    child_ = doc_.At(child_).next;
  if (child_ && doc_.At(child_).start == pos_) {
    node = Node{kXmlElement, pos_, doc_.At(child_).length, child_};
    pos_ += std::max(1, node.length);
    child_ = doc_.At(child_).next;
    return true;
  }
  // The scan may not run past the next listed child, so that child is reported from the table and
  // not as part of other content.
  const int limit = child_ ? std::min(end_, doc_.At(child_).start) : end_;
  const XmlToken tok = ScanXmlNode(utf16(doc_.text_), pos_, limit);
  int kind = tok.kind;
  if (kind == kXmlScanEndTag)
    kind = kXmlLoneEndTag;
  else if (kind == kXmlScanError || kind == kXmlElement) // a start tag the table does not list
    kind = kXmlNodeError;
  // A length of at least 1 guarantees that the walk moves on even after a token of no length.
  node = Node{kind, tok.start, std::max(1, tok.length), 0};
  pos_ = node.offset + node.length;
  return true;
}

// Parsing the empty text creates entry 0, which navigation and linking index without a check.
CXmlDocument::CXmlDocument() { ParseText({}); }

// ---- Parsing and files

bool CXmlDocument::ParseText(const QString& text) {
  // Cleared first because ParseDocument puts whatever stands here in front of its own message.
  result_.clear();
  if (text.size() > kMaxDocumentLength) {
    // The empty text is parsed so that table and position fit the text again. The message is set
    // afterwards, since this parse leaves its own.
    text_.clear();
    ParseDocument();
    result_ = FormatText(u"Document of %d characters exceeds the limit of %d", text.size(),
                         kMaxDocumentLength);
    return false;
  }
  text_ = text;
  ParseDocument();
  return IsWellFormed();
}

bool CXmlDocument::LoadFile(const QString& path) {
  std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!f) {
    result_ = oneLineError(errno);
    return false;
  }
  // Closes the file on each of the return paths below.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  // On POSIX systems fopen can open a directory for reading, so the type is checked here and
  // reported as EISDIR.
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    result_ = oneLineError(S_ISDIR(st.st_mode) ? EISDIR : errno);
    return false;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0)
    size = std::ftell(f);
  if (size < 0) {
    result_ = oneLineError(errno);
    return false;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxDocumentLength) {
    result_ = FormatText(u"File of %d bytes exceeds the limit of %d bytes", qint64(size),
                         kMaxDocumentLength);
    return false;
  }
  std::rewind(f);
  QByteArray bytes(qsizetype(size), '\0');
  if (size > 0 && std::fread(bytes.data(), 1, size_t(size), f) != size_t(size)) {
    result_ = oneLineError(errno ? errno : EIO);
    return false;
  }
  bool lossless = true;
  text_ = DecodeXmlBytes(bytes, &lossless);
  // Remembers the path when decoding lost something, so that SaveFile can keep the original bytes
  // before it writes to the same file.
  undecodedFile_ = lossless ? QString() : path;
  // Set before the parse, which keeps it as a prefix: a file without elements ends with "... wide
  // chars, No root element".
  result_ = FormatText(u"%s%d bytes to %d wide chars", "", qint64(size), text_.size());
  ParseDocument();
  return IsWellFormed();
}

bool CXmlDocument::SaveFile(const QString& path) {
  const QByteArray bytes = WideToUtf8(DeclareUtf8(text_));
  QString error;
  // Only a save onto the file that was decoded with losses needs the copy; a save to another path
  // leaves that file alone. If the copy fails nothing is written, and the path stays remembered
  // for the next attempt.
  if (!undecodedFile_.isEmpty() && QFileInfo(undecodedFile_) == QFileInfo(path)) {
    // The file keeps bytes this text stands in for: they are kept aside, never written over.
    QString aside = SetAsidePath(path);
    for (int n = 1; QFileInfo::exists(aside); ++n)
      aside = SetAsidePath(path) + '.' + QString::number(n); // an earlier one stays too
    if (!QFile::copy(path, aside)) {
      result_ = FormatText(u"%s could not be kept aside as %s", path, aside);
      return false;
    }
    // Forgotten once the copy exists, since the next save would otherwise copy the already
    // rewritten file.
    undecodedFile_.clear();
    keptAside_ = aside;
  }
  if (!WriteFileAtomically(path, bytes, &error)) {
    result_ = error;
    return false;
  }
  result_ = FormatText(u"%d wide chars to %s%d bytes", text_.size(), "", bytes.size());
  return true;
}

// Needs a clean scan and exactly one top-level element; the flag on entry 0 gathers errors from
// any depth.
bool CXmlDocument::IsWellFormed() const {
  if (table_.empty() || (At(0).flags & kIllFormed))
    return false;
  const int root = At(0).firstChild;
  return root && !At(root).next;
}

QString CXmlDocument::GetDeclaredEncoding(const QString& text) {
  if (!text.startsWith(u"<?"))
    return {};
  const qsizetype end = text.indexOf(u"?>");
  if (end < 0)
    return {};
  // Only the text up to the first "?>" is parsed, in a document of its own, so the cost does not
  // depend on the length of the rest. FindNode leaves the position on the declaration, from which
  // the attribute is then read.
  CXmlDocument declaration;
  declaration.ParseText(text.left(end + 2));
  if (declaration.FindNode(kXmlProcessingInstruction) != kXmlProcessingInstruction)
    return {};
  return declaration.GetAttribute("encoding");
}

// Rebuilds table and position from text_. Old saved positions are dropped because their indices
// would point at other elements in the new table.
void CXmlDocument::ParseDocument() {
  const QString kept = result_;
  ResetPosition();
  savedPositions_.clear();
  nextFree_ = 1;
  // A first guess of one element per 64 characters, 108 entries for 6400 characters; NewEntry
  // enlarges the table when that is too few.
  GrowElementTable(int(text_.size() / 64) + 8);
  deletedHead_ = 0;
  At(0) = ElementPosition{};
  if (text_.isEmpty()) {
    result_ = "Empty document";
  } else {
    const int first = ParseElements();
    At(0).length = int(text_.size());
    if (!first)
      result_ = "No root element";
    else if (At(first).next)
      result_ = "Root element has sibling";
  }
  ResetPosition();
  // ParseElements clears result_, so the caller's message was set aside at the start and is joined
  // on here.
  if (!kept.isEmpty())
    result_ = result_.isEmpty() ? kept : kept + ", " + result_;
}

// Makes one pass over the tokens with a stack of open elements and returns the first top-level
// element, 0 when there is none. Entries are added in text order, so linking each as its parent's
// last child keeps siblings sorted by offset.
int CXmlDocument::ParseElements() {
  struct Open {
    QString name;
    int element;
  };
  std::vector<Open> open;
  result_.clear();
  const bool ignoreCase = docFlags_ & kIgnoreCase;
  const char16_t* t = utf16(text_);
  const int end = int(text_.size());
  int first = 0;
  // Only the first problem is kept; later ones are often its consequences.
  auto note = [this](const QString& message) {
    if (result_.isEmpty())
      result_ = message;
  };
  auto openParent = [&open] { return open.empty() ? 0 : open.back().element; };
  // Marks the document as ill-formed and also the innermost open element, or entry 0 when none is
  // open, as the place of the error.
  auto contentError = [&] {
    At(0).flags |= kIllFormed;
    At(openParent()).flags |= kContentError;
  };
  int strayText = -1; // the first text outside any element
  for (int pos = 0;;) {
    const XmlToken tok = ScanXmlNode(t, pos, end);
    if (tok.kind == kXmlScanEnd)
      break;
    pos = tok.start + tok.length;
    if (tok.kind == kXmlElement) {
      if (open.size() >= size_t(kMaxNestingDepth)) {
        contentError();
        note(FormatText(u"Element '%s' at offset %d nested deeper than %d levels", tok.text,
                        tok.start, kMaxNestingDepth));
        continue;
      }
      // Taken before any reference into the table, because NewEntry may resize it and would leave
      // such a reference dangling.
      const int e = NewEntry();
      ElementPosition& el = At(e);
      el.start = tok.start;
      el.startTagLength = tok.length;
      el.level = int(open.size());
      LinkLastChild(openParent(), e);
      if (!first)
        first = e;
      // An empty element is complete with its start tag. Any other goes on the stack, and its
      // length is set when its end tag comes or it proves to have none.
      if (tok.flags & kXmlTokenEmptyElement)
        At(e).length = tok.length;
      else
        open.push_back({tok.text, e});
    } else if (tok.kind == kXmlScanEndTag) {
      const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
      // Searches outwards for the nearest open element of that name. In "<a><b></a>" the match is
      // a, so b is marked as not ended and a is closed. Without a match the end tag is noted and
      // the stack stays as it is.
      int match = int(open.size()) - 1;
      while (match >= 0 && open[size_t(match)].name.compare(tok.text, cs) != 0)
        --match;
      if (match < 0) {
        contentError();
        note(FormatText(u"No start tag for end tag '%s' at offset %d", tok.text, tok.start));
        continue;
      }
      while (int(open.size()) - 1 > match) {
        At(0).flags |= kIllFormed;
        const Open& inner = open.back();
        note(FormatText(u"End tag '%s' at offset %d does not match start tag '%s' at offset %d",
                        tok.text, tok.start + 1, inner.name, At(inner.element).start));
        MarkNotEnded(inner.element);
        open.pop_back();
      }
      ElementPosition& el = At(open.back().element);
      // The length runs from the start tag's '<' to behind the end tag, since pos already stands
      // after this token.
      el.length = pos - el.start;
      el.endTagLength = tok.length;
      open.pop_back();
    } else if (tok.kind == kXmlScanError) {
      contentError();
      note(tok.text);
    } else if (tok.kind == kXmlText && open.empty() && strayText < 0) {
      // Blanks and byte-order marks before the text are stepped over, so only a token with
      // something else in it counts as stray.
      int at = tok.start; // a byte-order mark is no text
      while (at < pos && (IsXmlSpace(t[at]) || t[at] == u'\uFEFF'))
        ++at;
      if (at < pos)
        strayText = at;
    }
  }
  // Stray text is reported only beside a root; a text without elements gets "No root element" from
  // ParseDocument.
  if (first && strayText >= 0) {
    At(0).flags |= kIllFormed;
    note(FormatText(u"Text at offset %d outside the root element", strayText));
  }
  // Innermost first, so that the children of each unended element move up one level at a time
  // until they reach an ancestor that stays open to them.
  while (!open.empty()) {
    At(0).flags |= kIllFormed;
    note(FormatText(u"Element '%s' at offset %d not ended", open.back().name,
                    At(open.back().element).start));
    MarkNotEnded(open.back().element);
    open.pop_back();
  }
  return first;
}

int CXmlDocument::NewEntry() {
  // Grows by about half, so that many additions cost few reallocations. References into the table
  // do not survive this call.
  if (size_t(nextFree_) >= table_.size())
    GrowElementTable(nextFree_ + nextFree_ / 2 + 1);
  table_[size_t(nextFree_)] = ElementPosition{};
  return nextFree_++;
}

void CXmlDocument::GrowElementTable(int needed) {
  // The table only grows; existing indices stay valid.
  if (table_.size() < size_t(needed))
    table_.resize(size_t(needed));
}

void CXmlDocument::ResetPosition() {
  parent_ = current_ = child_ = 0;
  SetNode(0, 0, 0);
}

// The position on a node: an element node becomes the current element; any other node keeps
// the element before it as the current element.
void CXmlDocument::GotoNode(int element, int kind, int offset, int length, int elementBefore) {
  child_ = 0;
  current_ = element ? element : elementBefore;
  // An element's length is passed as 0 because the table holds it; other nodes have no entry, so
  // theirs must be kept here.
  SetNode(kind, offset, element ? 0 : length);
}

void CXmlDocument::SetNode(int kind, int offset, int length) {
  nodeKind_ = kind;
  nodeOffset_ = offset;
  nodeLength_ = length;
}

// ---- The tree in the table

void CXmlDocument::LinkLastChild(int parent, int element) {
  // The first child's prev holds the last child, so appending needs no walk along the siblings. An
  // only child therefore has itself as prev, and kFirstChild tells this use of prev from an
  // ordinary link.
  ElementPosition& e = At(element);
  e.parent = parent;
  e.next = 0;
  const int first = At(parent).firstChild;
  if (!first) {
    At(parent).firstChild = element;
    e.flags |= kFirstChild;
    e.prev = element;
    return;
  }
  e.flags &= ~kFirstChild;
  const int last = At(first).prev;
  At(last).next = element;
  e.prev = last;
  At(first).prev = element;
}

// A previous of 0 inserts before the first child. When nothing follows the new element this is an
// append, which LinkLastChild handles, including a parent without children.
void CXmlDocument::LinkAfter(int parent, int previous, int element) {
  const int first = At(parent).firstChild;
  const int next = previous ? At(previous).next : first;
  if (!next) {
    LinkLastChild(parent, element);
    return;
  }
  ElementPosition& e = At(element);
  e.parent = parent;
  e.next = next;
  if (previous) {
    e.flags &= ~kFirstChild;
    e.prev = previous;
    At(previous).next = element;
  } else {
    e.flags |= kFirstChild;
    // The new first child takes over the link to the last one, and the old first child then points
    // back to the new one like any later sibling.
    e.prev = At(first).prev;
    At(first).flags &= ~kFirstChild;
    At(parent).firstChild = element;
  }
  At(next).prev = element;
}

void CXmlDocument::Unlink(int element) {
  ElementPosition& e = At(element);
  ElementPosition& p = At(e.parent);
  const int first = p.firstChild;
  // Removing the first child hands its link to the last child, and the flag, to the next sibling.
  // Removing the last child must update that link on the first one instead. The element's own
  // children stay linked to it.
  if (first == element) {
    p.firstChild = e.next;
    if (e.next) {
      At(e.next).prev = e.prev;
      At(e.next).flags |= kFirstChild;
    }
  } else {
    At(e.prev).next = e.next;
    if (e.next)
      At(e.next).prev = e.prev;
    else
      At(first).prev = e.prev;
  }
  e.next = e.prev = 0;
  e.flags &= ~kFirstChild;
}

// An element without end tag keeps its start tag only; its children follow it as siblings.
void CXmlDocument::MarkNotEnded(int element) {
  ElementPosition& e = At(element);
  e.flags |= kNotEnded;
  e.length = e.startTagLength;
  const int parent = e.parent;
  // The faulty content now belongs to the parent, so the mark moves there with it.
  if (e.flags & kContentError) {
    e.flags &= ~kContentError;
    At(parent).flags |= kContentError;
  }
  const int first = e.firstChild;
  if (!first)
    return;
  e.firstChild = 0;
  const int last = At(first).prev;
  At(first).flags &= ~kFirstChild;
  // Must run before the lists are joined below: last still has no next here, so the loop ends with
  // the element's own children. Each child's whole subtree moves up one level.
  for (int c = first; c; c = At(c).next) {
    At(c).parent = parent;
    ShiftLevels(c, -1);
  }
  // The children are spliced in right behind the element: siblings x, e, y with c1 and c2 inside e
  // become x, e, c1, c2, y. When e had no next sibling, the last child becomes the parent's last
  // child too.
  At(last).next = e.next;
  if (e.next)
    At(e.next).prev = last;
  else
    At(At(parent).firstChild).prev = last;
  e.next = first;
  At(first).prev = element;
}

// Visits root and everything below it, parents before children, without recursion: it climbs by
// the parent links once a sibling list ends and never goes to root's own siblings. The function
// reads the links after f returns, so f must leave them unchanged.
template <class F>
static void forEachInSubtree(const std::vector<CXmlDocument::ElementPosition>& t, int root, F f) {
  int n = root;
  for (;;) {
    f(n);
    if (t[size_t(n)].firstChild) {
      n = t[size_t(n)].firstChild;
      continue;
    }
    while (n != root && !t[size_t(n)].next)
      n = t[size_t(n)].parent;
    if (n == root)
      return;
    n = t[size_t(n)].next;
  }
}

void CXmlDocument::ShiftLevels(int element, int delta) {
  forEachInSubtree(table_, element, [&](int n) { At(n).level += delta; });
}

void CXmlDocument::ShiftSubtree(int element, int delta) {
  forEachInSubtree(table_, element, [&](int n) { At(n).start += delta; });
}

void CXmlDocument::DeleteSubtree(int element) {
  Unlink(element);
  // The indices are collected first because clearing an entry erases the links the walk follows.
  // Only the table changes here, not the text; next of a cleared entry chains the deleted ones.
  std::vector<int> gone;
  forEachInSubtree(table_, element, [&](int n) { gone.push_back(n); });
  for (int n : gone) {
    At(n) = ElementPosition{};
    At(n).flags = kDeleted;
    At(n).next = deletedHead_;
    deletedHead_ = n;
  }
}

// Index 0, the document itself, does not count as an element here.
bool CXmlDocument::IsListed(int element) const {
  return element > 0 && element < nextFree_ && !(At(element).flags & kDeleted);
}

int CXmlDocument::ContentStart(int element) const {
  return element ? At(element).start + At(element).startTagLength : 0;
}

int CXmlDocument::ContentEnd(int element) const {
  if (!element)
    return int(text_.size());
  const ElementPosition& e = At(element);
  // An empty or unended element has its start tag as its whole length, so its content ends where
  // it starts.
  return std::max(ContentStart(element), e.start + e.length - e.endTagLength);
}

// ---- Navigation

int CXmlDocument::TagNameEnd(int from, int limit) const {
  // The name ends at a blank, at one of the listed marks or at the limit, whichever comes first;
  // the limit is held within the text.
  const char16_t* t = utf16(text_);
  limit = std::min(limit, int(text_.size()));
  int i = from;
  while (i < limit && !IsXmlSpace(t[i]) && !QStringView(u"<>=\\/?!").contains(QChar(t[i])))
    ++i;
  return i;
}

QString CXmlDocument::GetTagNameAt(int element) const {
  if (!IsListed(element))
    return {};
  const ElementPosition& e = At(element);
  const int from = e.start + 1;
  return text_.mid(from, TagNameEnd(from, e.start + e.startTagLength) - from);
}

bool CXmlDocument::TagMatches(int element, QStringView name) const {
  // An empty name matches each element, which is how a search without a name takes the next one.
  if (name.isEmpty())
    return true;
  const ElementPosition& e = At(element);
  const int from = e.start + 1;
  const int to = TagNameEnd(from, e.start + e.startTagLength);
  return XmlNameMatches(QStringView(text_).mid(from, to - from), name, docFlags_ & kIgnoreCase);
}

bool CXmlDocument::GotoElement(int element) {
  if (!IsListed(element))
    return false;
  current_ = element;
  parent_ = At(element).parent;
  child_ = 0;
  SetNode(kXmlElement, At(element).start, 0);
  return true;
}

// Searches forward among the siblings only. With no current element it begins at the parent's
// first child; on failure the position stays as it was.
bool CXmlDocument::FindElement(const QString& name) {
  if (table_.empty())
    return false;
  int e;
  // On a text, comment or similar node the search goes on behind that node, so siblings that start
  // before its end are passed over.
  if (nodeKind_ && nodeKind_ != kXmlElement) {
    e = At(parent_).firstChild;
    while (e && At(e).start < nodeOffset_ + nodeLength_)
      e = At(e).next;
  } else {
    e = current_ ? At(current_).next : At(parent_).firstChild;
  }
  for (; e; e = At(e).next) {
    if (TagMatches(e, name)) {
      current_ = e;
      child_ = 0;
      SetNode(kXmlElement, At(e).start, 0);
      return true;
    }
  }
  return false;
}

bool CXmlDocument::FindChildElement(const QString& name) {
  // With no current element the position first moves to the next one, and it stays there even if
  // no fitting child is found.
  if ((!current_ || !OnElement()) && !FindElement())
    return false;
  // Starts behind the child found last, so repeated calls go through all children that fit.
  for (int e = child_ ? At(child_).next : At(current_).firstChild; e; e = At(e).next) {
    if (TagMatches(e, name)) {
      child_ = e;
      return true;
    }
  }
  return false;
}

// The child found before becomes the current element. Without one the position is ahead of the
// first child, and FindElement then starts there.
bool CXmlDocument::EnterElement() {
  if (!current_ || !OnElement())
    return false;
  parent_ = current_;
  current_ = child_;
  child_ = 0;
  SetNode(current_ ? kXmlElement : 0, current_ ? At(current_).start : 0, 0);
  return true;
}

bool CXmlDocument::LeaveElement() {
  if (!parent_)
    return false;
  // The element left is remembered as the child, so the next FindChildElement goes on behind it
  // and EnterElement returns to it.
  child_ = current_;
  current_ = parent_;
  parent_ = At(current_).parent;
  SetNode(kXmlElement, At(current_).start, 0);
  return true;
}

// Finds the next node whose kind is in the bit set, 0 meaning any kind, inside the current parent
// only. It starts behind the present node, for an element behind its end tag, and keeps the
// position when nothing fits.
int CXmlDocument::FindNode(int kinds) {
  int from;
  int before = 0; // the element before the node found
  if (nodeKind_ && nodeKind_ != kXmlElement) {
    from = nodeOffset_ + nodeLength_;
    before = current_;
  } else if (current_) {
    from = At(current_).start + At(current_).length;
    before = current_;
  } else {
    from = ContentStart(parent_);
  }
  XmlNodeWalker walker(*this, parent_, from);
  XmlNodeWalker::Node node;
  while (walker.Next(node)) {
    if (kinds == 0 || (node.kind & kinds)) {
      GotoNode(node.element, node.kind, node.offset, node.length, before);
      return node.kind;
    }
    // Elements passed on the way are remembered, so that a later FindElement from the node found
    // has the right element before it.
    if (node.element)
      before = node.element;
  }
  return 0;
}

QString CXmlDocument::GetNodeName() const {
  switch (nodeKind_) {
  case kXmlElement: return GetTagNameAt(current_);
  case kXmlText:
  case kXmlWhitespace: return "#text";
  case kXmlCdata: return "#cdata-section";
  case kXmlComment: return "#comment";
  case kXmlProcessingInstruction:
  case kXmlLoneEndTag: {
    // Skips the two characters of "<?" or "</".
    const int from = nodeOffset_ + 2;
    return text_.mid(from, TagNameEnd(from, nodeOffset_ + nodeLength_) - from);
  }
  case kXmlDoctype: {
    const QStringView node = QStringView(text_).mid(nodeOffset_, nodeLength_);
    // Steps over the keyword and the blanks after it, then reads up to a blank, '[' or '>':
    // "<!DOCTYPE note [" gives "note".
    qsizetype i = 0;
    while (i < node.size() && !IsXmlSpace(node[i].unicode()))
      ++i;
    while (i < node.size() && IsXmlSpace(node[i].unicode()))
      ++i;
    const qsizetype from = i;
    while (i < node.size() && !IsXmlSpace(node[i].unicode()) && node[i] != '[' && node[i] != '>')
      ++i;
    return node.mid(from, i - from).toString();
  }
  default: return {};
  }
}

QString CXmlDocument::GetData() const {
  switch (nodeKind_) {
  case 0: return {};
  case kXmlElement: break;
  case kXmlText:
  case kXmlWhitespace: return UnescapeText(QStringView(text_).mid(nodeOffset_, nodeLength_));
  // 9 and 3 are the lengths of "<![CDATA[" and "]]>"; the other cases likewise pass the lengths of
  // their marks.
  case kXmlCdata: return innerOf(text_, nodeOffset_, nodeLength_, 9, 3);
  case kXmlProcessingInstruction: return innerOf(text_, nodeOffset_, nodeLength_, 2, 2);
  case kXmlComment: return innerOf(text_, nodeOffset_, nodeLength_, 4, 3);
  case kXmlLoneEndTag: return innerOf(text_, nodeOffset_, nodeLength_, 2, 1);
  default: return text_.mid(nodeOffset_, nodeLength_);
  }
  // Only an element with an end tag and without child elements has data; the others give a null
  // text.
  if (!IsListed(current_) || At(current_).firstChild || At(current_).endTagLength == 0)
    return {};
  const int from = ContentStart(current_);
  const int to = ContentEnd(current_);
  const QStringView content = QStringView(text_).mid(from, to - from);
  if (!content.contains(u'<'))
    return UnescapeText(content);
  QString data;
  // Joins text and CDATA and leaves out comments and instructions: "a<![CDATA[<b>]]>c" gives
  // "a<b>c". Only the text parts are unescaped.
  for (int pos = from; pos < to;) {
    const XmlToken tok = ScanXmlNode(utf16(text_), pos, to);
    if (tok.kind == kXmlScanEnd)
      break;
    if (tok.kind == kXmlText)
      data += UnescapeText(QStringView(text_).mid(tok.start, tok.length));
    else if (tok.kind == kXmlCdata)
      data += innerOf(text_, tok.start, tok.length, 9, 3);
    pos = tok.start + std::max(1, tok.length);
  }
  return data;
}

QString CXmlDocument::GetElementPath(int element) const {
  if (!IsListed(element))
    return {};
  QString path;
  for (int n = element; n; n = At(n).parent) {
    const QString name = GetTagNameAt(n);
    // Counts the earlier siblings of the same name. The first gets no index and the second gets
    // [2], as in "/list/item[2]".
    int index = 1;
    for (int s = At(At(n).parent).firstChild; s && s != n; s = At(s).next)
      if (GetTagNameAt(s) == name)
        ++index;
    path.prepend(index > 1 ? FormatText(u"/%s[%d]", name, index) : "/" + name);
  }
  return path;
}

bool CXmlDocument::SavePosition(const QString& name) {
  if (name.isEmpty())
    return false;
  if (savedPositions_.empty())
    savedPositions_.resize(7);
  // The sum of the character codes picks one of 7 buckets: "ab" is 97 + 98 = 195, which goes to
  // bucket 6. RestorePosition must compute it in the same way.
  int sum = 0;
  for (QChar c : name)
    sum += c.unicode();
  auto& bucket = savedPositions_[size_t(sum % 7)];
  // Only the deepest index is stored, with a kind: 2 for a child, 1 for the current element, 0 for
  // the parent alone. The others follow from the parent links on restoring. A position on a text
  // or comment is saved as the element before it.
  SavedPosition record{name, parent_, 0};
  if (child_)
    record = {name, child_, 2};
  else if (current_)
    record = {name, current_, 1};
  for (SavedPosition& r : bucket) {
    if (r.name == name) {
      r = record;
      return true;
    }
  }
  if (bucket.size() == bucket.capacity())
    bucket.reserve(bucket.empty() ? 2 : 2 * bucket.size() + 12);
  bucket.push_back(record);
  return true;
}

bool CXmlDocument::RestorePosition(const QString& name) {
  if (name.isEmpty() || savedPositions_.empty())
    return false;
  int sum = 0;
  for (QChar c : name)
    sum += c.unicode();
  for (const SavedPosition& r : savedPositions_[size_t(sum % 7)]) {
    if (r.name != name)
      continue;
    // A record whose element was deleted is refused before anything is changed; element 0 means
    // the document level and always passes.
    if (r.element && !IsListed(r.element))
      return false;
    if (r.kind == 2) {
      child_ = r.element;
      current_ = At(child_).parent;
      parent_ = At(current_).parent;
    } else if (r.kind == 1) {
      child_ = 0;
      current_ = r.element;
      parent_ = At(current_).parent;
    } else {
      child_ = current_ = 0;
      parent_ = r.element;
    }
    SetNode(current_ ? kXmlElement : 0, current_ ? At(current_).start : 0, 0);
    return true;
  }
  return false;
}

// Removes the records whose element is no longer listed; those at document level stay.
void CXmlDocument::DropSavedPositions() {
  for (auto& bucket : savedPositions_)
    std::erase_if(bucket,
                  [this](const SavedPosition& r) { return r.element && !IsListed(r.element); });
}

// ---- Attributes

bool CXmlDocument::SearchAttribute(int element, QStringView name, XmlAttributeMatch* match,
                                   bool* onInstruction) const {
  // Sets the range to search: from behind the opening mark, limit behind the whole tag, and
  // closeAt where the closing mark begins. An instruction is read from the node position, an
  // element from its table entry.
  int from, limit, closeAt;
  const bool pi = nodeKind_ == kXmlProcessingInstruction && element == current_;
  if (pi) {
    from = nodeOffset_ + 2;
    limit = nodeOffset_ + nodeLength_;
    closeAt = limit - 2;
  } else if (OnElement() && IsListed(element)) {
    const ElementPosition& e = At(element);
    from = e.start + 1;
    limit = e.start + e.startTagLength;
    // Only an empty element's '/' closes the tag; in "<a b=1/>" it ends the value.
    const bool empty = e.endTagLength == 0 && !(e.flags & kNotEnded);
    closeAt = empty && text_[limit - 2] == '/' ? limit - 2 : limit - 1;
  } else {
    return false;
  }
  *match = FindXmlAttribute(utf16(text_), from, limit, closeAt, name, docFlags_ & kIgnoreCase);
  if (onInstruction)
    *onInstruction = pi;
  return true;
}

QString CXmlDocument::GetFirstAttributeName() const {
  XmlAttributeMatch m;
  // An empty name is passed because only the first name seen is wanted; a negative start means the
  // tag has no attributes.
  if (!SearchAttribute(current_, {}, &m) || m.firstNameStart < 0)
    return {};
  return text_.mid(m.firstNameStart, m.firstNameEnd - m.firstNameStart);
}

QString CXmlDocument::GetAttributeAt(int element, const QString& name) const {
  XmlAttributeMatch m;
  // An absent attribute and one without a value both give a null text.
  if (!SearchAttribute(element, name, &m) || !m.hasValue)
    return {};
  return UnescapeText(QStringView(text_).mid(m.valueStart, m.valueEnd - m.valueStart));
}
