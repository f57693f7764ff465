#pragma once
// CXmlDocument: the system's own XML reader and writer.
//
// The whole document is one UTF-16 text; beside it a table records where each element starts
// and ends. Parsing is one pass that fills the table; navigation, attribute reads and edits
// work on the text through it, and every edit replaces a range of the text and adjusts the
// table without a new parse. No tree of node objects is built.
//
// Files are read in the encoding their byte-order mark or XML declaration names (UTF-8 otherwise)
// and written as UTF-8 without byte-order mark, the declaration saying so. A file whose bytes did
// not all decode is never written over: its first save keeps it aside (SetAsidePath) with its
// own bytes, so no value that could not be read is lost.
// The result text (GetResult) reports the last load, parse or save, with the first parse error.
// Bad input never reads or writes outside the text: documents are limited in size
// (kMaxDocumentLength) and nesting (kMaxNestingDepth), each with its own result text.

#include "foundation/XmlScanner.h"

#include <QString>

#include <vector>

class CXmlDocument {
public:
  // Element flags of the table (the low 16 bits of an entry's flags are free).
  static constexpr int kDeleted = 1 << 17;
  static constexpr int kFirstChild = 1 << 19;
  static constexpr int kNotEnded = 1 << 20;     // no end tag was found
  static constexpr int kContentError = 1 << 21; // a parse error lies directly in the content
  static constexpr int kIllFormed = 1 << 23;    // on entry 0: the document is not well-formed

  // Document flags.
  static constexpr int kIgnoreCase = 8; // tag and attribute names compare without case

  // Flags of AddElement, AddNode and AddSubDocument.
  static constexpr int kAddCdata = 1;      // the text is written as a CDATA section
  static constexpr int kAddNoLines = 2;    // no line breaks are added
  static constexpr int kAddSpaceSlash = 4; // an element without text ends with " />"
  static constexpr int kAddKeepEntities = 8;
  static constexpr int kAddStartOnly = 0x10; // a start tag only: an element without end
  static constexpr int kAddEscapeQuotes = 0x100;
  static constexpr int kAddChild = 0x4000; // below the current element, after its current child

  static constexpr int kMaxNestingDepth = 256;
  static constexpr int kMaxDocumentLength = 64 * 1024 * 1024; // characters (and file bytes)

  struct ElementPosition {
    int start = 0;  // offset of the '<'
    int length = 0; // through the end tag (the start tag alone when there is none)
    int startTagLength = 0;
    int endTagLength = 0;
    int level = 0; // 0 for the root element
    int flags = 0;
    int parent = 0;
    int firstChild = 0;
    int next = 0;
    int prev = 0; // of a first child: the parent's LAST child
  };

  CXmlDocument();

  // Parsing and files.
  bool ParseText(const QString& text);
  bool LoadFile(const QString& path);
  // Replaces the file atomically: a crash or a full disk leaves the old file or the new one.
  bool SaveFile(const QString& path);
  bool IsWellFormed() const;
  const QString& GetResult() const { return result_; }
  const QString& GetDoc() const { return text_; }
  int GetDocFlags() const { return docFlags_; }
  void SetDocFlags(int flags) { docFlags_ = flags; }
  static QString GetDeclaredEncoding(const QString& text);
  // Where a file that loaded with bytes it could not decode is kept by the save over it (a free
  // name: ".1", ".2" after it when taken).
  static QString SetAsidePath(const QString& path) { return path + QStringLiteral(".undecoded"); }
  // Whether the last file loaded had bytes that did not decode and no save has kept it yet.
  bool HoldsUndecodedFile() const { return !undecodedFile_.isEmpty(); }
  // Where the last save kept such a file; empty when it kept none.
  const QString& KeptAsidePath() const { return keptAside_; }

  // Navigation among the elements.
  bool FindElement(const QString& name = {});
  bool FindChildElement(const QString& name = {});
  bool EnterElement();
  bool LeaveElement();
  // Moves to the next node of the given kinds (0: any) among the current parent's content and
  // returns its kind, or 0 when there is none (the position then stays).
  int FindNode(int kinds = 0);
  int GetNodeType() const { return nodeKind_; }
  int GetNodeOffset() const { return nodeOffset_; }
  int GetNodeLength() const { return nodeLength_; }
  QString GetNodeName() const;
  QString GetTagName() const { return GetNodeName(); }
  QString GetElementText() const { return GetData(); }
  QString GetData() const;
  QString GetElementPath(int element) const;
  bool SavePosition(const QString& name);
  bool RestorePosition(const QString& name);

  // Attributes.
  QString GetFirstAttributeName() const;
  QString GetAttribute(const QString& name) const { return GetAttributeAt(current_, name); }
  QString GetAttributeAt(int element, const QString& name) const;
  bool SetAttribute(int element, const QString& name, const QString& value);
  bool SetAttributeInt(int element, const QString& name, int value);
  bool SetAttribute(const QString& name, const QString& value) {
    return SetAttribute(current_, name, value);
  }

  // Edits.
  bool AddElement(const QString& tag, const QString& text = {}, int flags = 0);
  bool AddElement(const QString& tag, int value, int flags = 0);
  bool SetData(const QString& text, int flags = 0);
  bool SetData(int value);
  bool AddNode(int kind, const QString& text, int flags = 0);
  bool AddSubDocument(const QString& markup, int flags = 0);
  bool RemoveElement();
  bool RemoveChildElement();
  bool RemoveNode();
  QString GetElementContent() const;
  bool SetElementContent(const QString& markup);
  QString GetOuterMarkup() const;

  // The position and the element table.
  int GetParentElement() const { return parent_; }
  int GetCurrentElement() const { return current_; }
  int GetChildElement() const { return child_; }
  // Makes a listed element current, its parent the parent; false for anything else.
  bool GotoElement(int element);
  int GetElementCount() const { return nextFree_; } // entries in use, entry 0 included
  const ElementPosition& Element(int index) const { return table_[size_t(index)]; }
  bool IsListed(int element) const;
  QString GetTagNameAt(int element) const;

private:
  struct SavedPosition {
    QString name;
    int element = 0;
    int kind = 0; // 0 parent, 1 current element, 2 current child
  };

  struct Insertion {
    int parent = 0;
    int offset = 0;
  };

  void ParseDocument();
  int ParseElements();
  int NewEntry();
  void GrowElementTable(int needed);
  ElementPosition& At(int index) { return table_[size_t(index)]; }
  const ElementPosition& At(int index) const { return table_[size_t(index)]; }
  void ResetPosition();
  void LinkLastChild(int parent, int element);
  void LinkAfter(int parent, int previous, int element);
  void Unlink(int element);
  void MarkNotEnded(int element);
  void ShiftLevels(int element, int delta);
  void ShiftSubtree(int element, int delta);
  void DeleteSubtree(int element);

  int ContentStart(int element) const;
  int ContentEnd(int element) const;
  bool TagMatches(int element, QStringView name) const;
  int TagNameEnd(int from, int limit) const;
  bool OnElement() const { return nodeKind_ == kXmlElement; }
  bool SearchAttribute(int element, QStringView name, XmlAttributeMatch* match,
                       bool* onInstruction = nullptr) const;
  static QString FormatNode(int kind, const QString& text, int flags);

  bool ReplaceText(int offset, int removed, const QString& inserted);
  void AdjustPositions(int parent, int offset, int delta);
  bool ReplaceContent(int element, const QString& markup, const CXmlDocument* sub);
  bool InsertMarkup(const QString& markup, const CXmlDocument* sub, int subFrom, int flags,
                    int nodeKind);
  int LastChildBefore(int parent, int offset) const;
  int TrailingSpaceEnd(int offset) const;
  void SetNode(int kind, int offset, int length);
  void GotoNode(int element, int kind, int offset, int length, int elementBefore);
  int GraftElements(const CXmlDocument& sub, int from, int to, int delta, int parent, int previous);
  bool RemoveCurrent(bool child, bool withSpace);
  void DropSavedPositions();

  QString text_;
  QString result_;
  QString undecodedFile_; // a file loaded with bytes that did not decode, until a save keeps it
  QString keptAside_;
  int parent_ = 0;
  int current_ = 0;
  int child_ = 0;
  int nextFree_ = 1;
  int deletedHead_ = 0;
  int nodeKind_ = 0;
  int nodeOffset_ = 0;
  int nodeLength_ = 0;
  int docFlags_ = 0;
  std::vector<std::vector<SavedPosition>> savedPositions_;
  std::vector<ElementPosition> table_;

  friend class XmlNodeWalker;
};
