#pragma once
// The node scanner of the XML document: reads one node of the document text at a position and
// reports its kind, extent and, for a start tag, its name; for a malformed node, the message.
// It never reads outside [0, end).

#include <QString>

// Node kinds, as the document reports them.
enum XmlNodeKind : int {
  kXmlElement = 1,
  kXmlText = 2,
  kXmlWhitespace = 4,
  kXmlCdata = 8,
  kXmlProcessingInstruction = 16,
  kXmlComment = 32,
  kXmlDoctype = 64,
  kXmlLoneEndTag = 128,
  kXmlNodeError = 32768,
};

// Results of the scanner besides the node kinds.
inline constexpr int kXmlScanEnd = 0;
inline constexpr int kXmlScanEndTag = 0x10000;
inline constexpr int kXmlScanError = 0x20000;

inline constexpr int kXmlTokenEmptyElement = 1 << 16; // "<a/>": a start tag that is closed too

struct XmlToken {
  int kind = kXmlScanEnd;
  int start = 0;
  int length = 0;
  int flags = 0;
  QString text; // the name of a start or end tag, or the message of an error
};

inline bool IsXmlSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Scans the node at pos of text, whose readable part ends at end.
XmlToken ScanXmlNode(const char16_t* text, int pos, int end);

// A name in the text against a requested name: equal in full, or the requested name goes on
// after it only with one of space, '=', '/', '[' or ']'.
bool XmlNameMatches(QStringView actual, QStringView requested, bool ignoreCase);

// The attribute search in a start tag or processing instruction. from is the first character
// after "<" (or "<?"), limit the end of the tag, closeAt the position of its closing "/>", ">"
// or "?>": every range reported lies within [from, closeAt].
struct XmlAttributeMatch {
  bool found = false;
  bool hasValue = false;
  int valueStart = 0; // the value without quotes
  int valueEnd = 0;
  int replaceStart = 0; // the value with its quotes
  int replaceEnd = 0;
  int nameEnd = 0;   // where "=value" goes for a name without value
  int equalsEnd = 0; // after the '=' of a name whose value is missing, else 0
  int insertAt = 0;  // where a new attribute goes when none was found
  int firstNameStart = -1;
  int firstNameEnd = -1;
};
XmlAttributeMatch FindXmlAttribute(const char16_t* text, int from, int limit, int closeAt,
                                   QStringView name, bool ignoreCase);
