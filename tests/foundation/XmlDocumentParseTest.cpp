/*
 * Parses small XML texts and files with CXmlDocument and compares the verdict, the result text and
 * the resulting element table with expected values; the UTF-8 conversions beneath file loading are
 * checked directly. The table-driven test gives each row a fresh document, while several later
 * tests reuse one document, so each parse or load there also has to replace what the previous one
 * left. XmlTreeSummary turns the element table into a comparable line, and XmlTableProblem checks
 * its links and ranges, for rejected input as well.
 */
#include "foundation/QStringPrinter.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlTableCheck.h"
#include "foundation/XmlText.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ParseCase {
  const char* text;
  bool wellFormed;
  // Empty exactly when wellFormed is true; otherwise the full message, whose offsets count
  // characters from 0.
  const char* result;
  // In XmlTreeSummary's notation. For "<a><b></a>" it is "a@0+10(b@3+3!)": a spans all 10
  // characters, and b starts at 3, is only as long as its 3-character start tag and has no end
  // tag. Empty when no element was recorded.
  const char* tree;
};

// Two unclosed shapes differ. In "<a><b></a>" the end tag closes a, so b stays its child; in
// "<a><b>" nothing closes a, so both end up top-level and the error is about a sibling of the
// root. Markup inside a closed quote makes no element ("<1 x='<b>'>"), but an element whose
// attribute value holds '<' is itself left out while the inner tag is recorded, as with c@7+4.
const ParseCase kParseCases[] = {
    {"<a><b></a>", false, "End tag 'a' at offset 7 does not match start tag 'b' at offset 3",
     "a@0+10(b@3+3!)"},
    {"<a></b></a>", false, "No start tag for end tag 'b' at offset 3", "a@0+11"},
    {"<a><b>", false, "Root element has sibling", "a@0+3! b@3+3!"},
    {"<a><b><c/></a>", false, "End tag 'a' at offset 11 does not match start tag 'b' at offset 3",
     "a@0+14(b@3+3! c@6+4)"},
    {"<a/><b/>", false, "Root element has sibling", "a@0+4 b@4+4"},
    {"", false, "Empty document", ""},
    {"  \r\n\t", false, "No root element", ""},
    {"just words", false, "No root element", ""},
    {"<a b='x>y'/>", true, "", "a@0+12"},
    {"<a b=1/>", false, "Element 'a' at offset 0 not ended", "a@0+8!"},
    {"<a/>", true, "", "a@0+4"},
    {"<a />", true, "", "a@0+5"},
    {"<a b/>", false, "Element 'a' at offset 0 not ended", "a@0+6!"},
    {"<a><!-->x</a>", true, "", "a@0+13"},
    {"<a><!-- x", false, "Comment at offset 3 unterminated", "a@0+3!"},
    {"<a><1/></a>", false, "Incorrect tag name character at offset 3", "a@0+11"},
    {"<a><!x></a>", false, "Incorrect ! tag at offset 3", "a@0+11"},
    {"<a><!-x></a>", false, "Incorrect comment tag at offset 3", "a@0+12"},
    {"<a><![x]></a>", false, "Incorrect tag at offset 3", "a@0+13"},
    {"<a><", false, "tag at offset 3 unterminated", "a@0+3!"},
    {"<a><!-", false, "tag at offset 3 unterminated", "a@0+3!"},
    {"<a></a", false, "Element end tag at offset 3 unterminated", "a@0+3!"},
    {"<a", false, "No root element", ""},
    {"<r><a", false, "Element tag at offset 3 unterminated", "r@0+3!"},
    {"<r><![CDATA[x", false, "CDATA Section at offset 3 unterminated", "r@0+3!"},
    {"<r><?pi x", false, "Processing instruction at offset 3 unterminated", "r@0+3!"},
    {"<!DOCTYPE a [<!ELEMENT a 'x>'><!-- > --><?p >?>]><a/>", true, "", "a@49+4"},
    {"<!DOCTYPE a [<!ELEMENT a (b)>", false, "No root element", ""},
    {"<r><!ELEMENT x '>", false, "Doctype at offset 3 unterminated", "r@0+3!"},
    {"<?xml version='1.0'?><r><![CDATA[<x>]]><?p?><!-- c --></r>", true, "", "r@21+37"},
    {"<a>x</a><!-- after -->\r\n", true, "", "a@0+8"},
    {"<a><1 x='<b>'></a>", false, "Incorrect tag name character at offset 3", "a@0+18"},
    {"<a><2<b/></a>", false, "Incorrect tag name character at offset 3", "a@0+13(b@5+4)"},
    // Attributes and text that no XML reader takes.
    {"<a b='x<c/>'/>", false, "Attribute value at offset 5 holds '<' or has no end", "c@7+4"},
    {"<r><a b='open\n<c d='y'/></r>", false, "Attribute value at offset 8 holds '<' or has no end",
     "r@0+28(c@14+10)"},
    {"<r><a b='1' b='2'/></r>", false, "Attribute at offset 12 ('b') given twice", "r@0+23"},
    {"<r><a b='1'c='2'/></r>", false, "Attribute at offset 11 ('c') does not follow a space",
     "r@0+22"},
    {"<r><a 'x'/></r>", false, "Attribute value at offset 6 has no name", "r@0+15"},
    {"<a/>text", false, "Text at offset 4 outside the root element", "a@0+4"},
    {"<a b = \"1\"\tc='>'/>", true, "", "a@0+18"},
};

} // namespace

TEST(XmlParse, ResultTextsOffsetsAndElementTables) {
  for (const ParseCase& c : kParseCases) {
    CXmlDocument doc;
    EXPECT_EQ(doc.ParseText(c.text), c.wellFormed) << c.text;
    EXPECT_EQ(doc.IsWellFormed(), c.wellFormed) << c.text;
    EXPECT_EQ(doc.GetResult(), c.result) << c.text;
    EXPECT_EQ(XmlTreeSummary(doc), c.tree) << c.text;
    // Runs for rejected texts too: an error must not leave broken links or ranges in the table.
    EXPECT_EQ(XmlTableProblem(doc), "") << c.text;
  }
}

TEST(XmlParse, IllFormedDocumentsStayNavigable) {
  CXmlDocument doc;
  // The verdict is ignored on purpose, since this text is known to fail; what matters is that a
  // and its child b can still be reached.
  doc.ParseText("<a><b></a>");
  ASSERT_TRUE(doc.FindElement("a"));
  ASSERT_TRUE(doc.EnterElement());
  EXPECT_TRUE(doc.FindElement("b"));
  EXPECT_EQ(doc.Element(doc.GetCurrentElement()).level, 1);

  // With no end tag for a or b, neither keeps children: each shrinks to its 3-character start tag
  // and c, complete at 6+4, moves up beside them.
  doc.ParseText("<a><b><c/>");
  EXPECT_EQ(XmlTreeSummary(doc), "a@0+3! b@3+3! c@6+4");
  // Starts at 1 because element 0 stands for the document itself and holds the top-level list.
  for (int e = 1; e < doc.GetElementCount(); ++e)
    EXPECT_EQ(doc.Element(e).level, 0) << "relinked elements are top-level";
}

TEST(XmlParse, NestingDeeperThanTheLimitIsRefusedWithAClearText) {
  QString deep;
  // Wraps from the inside out, ending five levels past the limit.
  for (int i = 0; i < CXmlDocument::kMaxNestingDepth + 5; ++i)
    deep = "<e>" + deep + "</e>";
  CXmlDocument doc;
  EXPECT_FALSE(doc.ParseText(deep));
  // Each "<e>" takes 3 characters, so the element with n ancestors starts at 3 * n. The first one
  // refused has kMaxNestingDepth ancestors, which gives the offset expected here.
  EXPECT_EQ(doc.GetResult(), QString("Element 'e' at offset %1 nested deeper than %2 levels")
                                 .arg(3 * CXmlDocument::kMaxNestingDepth)
                                 .arg(CXmlDocument::kMaxNestingDepth));
  EXPECT_EQ(XmlTableProblem(doc), "");
}

TEST(XmlParse, ConstructedDocumentIsEmpty) {
  CXmlDocument doc;
  EXPECT_EQ(doc.GetResult(), "Empty document");
  EXPECT_FALSE(doc.IsWellFormed());
  EXPECT_FALSE(doc.FindElement());
}

TEST(XmlParse, IgnoreCaseFlagMatchesEndTagsAndNames) {
  CXmlDocument doc;
  EXPECT_FALSE(doc.ParseText("<A></a>"));
  // The flag must be set before parsing, because end tags are matched during the parse. It then
  // also lets the lookup of "a" find the element written as "A".
  doc.SetDocFlags(CXmlDocument::kIgnoreCase);
  EXPECT_TRUE(doc.ParseText("<A></a>"));
  EXPECT_TRUE(doc.FindElement("a"));
}

// A broken sequence costs one '?' and the byte that broke it is kept, so C3 28 gives "?(". A zero
// byte ends the text, and a byte order mark stays as U+FEFF.
TEST(Utf8, LenientDecodingAsTheFilesAreRead) {
  const struct {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"a\xC3\xA9z", u"aéz"_qs},
      {"\xC3\x28", "?("},
      {"\xE8\xAE\xBE\xE5\xA4\x87", u"设备"_qs},
      {"\xF0\x9F\x98\x80", u"\U0001F600"_qs},
      {QByteArray("ab\0cd", 5), "ab"},
      {"\xF8x", "?x"},
      {"a\xE4\xB8", "a"}, // cut off by the end: dropped
      {"\xE4\x41", "?A"},
      {"\xEF\xBB\xBF<a/>", u"\uFEFF<a/>"_qs},
  };
  // The bytes are shown in hex on failure because some of them are not valid text.
  for (const auto& c : cases)
    EXPECT_EQ(Utf8ToWide(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(Utf8, EncodingWritesWhatDecodingRead) {
  // ED A0 80 encodes a lone surrogate, which strict UTF-8 forbids; it must still come back byte
  // for byte.
  for (const QByteArray& bytes : {QByteArray("plain"), QByteArray("\xE8\xAE\xBE"),
                                  QByteArray("\xF0\x9F\x98\x80"), QByteArray("\xED\xA0\x80x")})
    EXPECT_EQ(WideToUtf8(Utf8ToWide(bytes)), bytes) << bytes.toHex().constData();
}

TEST(XmlLoad, FilesAreDecodedAsUtf8AndSummarised) {
  QTemporaryDir dir;
  // The file is closed when the lambda returns, so its bytes are written out before LoadFile opens
  // it. EXPECT is needed here, since ASSERT cannot be used in a function that returns a value.
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return dir.filePath(name);
  };
  CXmlDocument doc;
  EXPECT_TRUE(doc.LoadFile(write("bom.xml", "\xEF\xBB\xBF<a>\xE8\xAE\xBE</a>")));
  // 3 bytes of mark, 3 of start tag, 3 for the one character and 4 of end tag make 13; the mark
  // and the character each become one wide char, giving 1 + 3 + 1 + 4 = 9.
  EXPECT_EQ(doc.GetResult(), "13 bytes to 9 wide chars");
  ASSERT_TRUE(doc.FindElement("a"));
  EXPECT_EQ(doc.GetElementText(), u"设"_qs);

  EXPECT_FALSE(doc.LoadFile(write("empty.xml", "")));
  EXPECT_EQ(doc.GetResult(), "0 bytes to 0 wide chars, Empty document");

  // Decoding stops at the zero byte, so the second root is never seen and the document is well
  // formed with 4 of 9 bytes used.
  EXPECT_TRUE(doc.LoadFile(write("nul.xml", QByteArray("<a/>\0<b/>", 9))));
  EXPECT_EQ(doc.GetResult(), "9 bytes to 4 wide chars");

  EXPECT_FALSE(doc.LoadFile(write("bad.xml", "<a>")));
  EXPECT_EQ(doc.GetResult(), "3 bytes to 3 wide chars, Element 'a' at offset 0 not ended");

  EXPECT_FALSE(doc.LoadFile(dir.filePath("missing.xml")));
  EXPECT_EQ(doc.GetResult(), "No such file or directory");
  // Relies on the load of bad.xml just before: the result text is replaced by the system's
  // message, but the document text is still that file's.
  EXPECT_EQ(doc.GetDoc(), "<a>") << "a failed open leaves the document as it was";
  EXPECT_FALSE(doc.LoadFile(dir.path()));
  EXPECT_EQ(doc.GetResult(), "Is a directory");
}

TEST(XmlLoad, DeclaredEncodingIsReadButNotUsed) {
  // Covers only the lookup of the name: it comes back as spelled, single quotes are accepted, and
  // a text without a declaration gives an empty name.
  EXPECT_EQ(CXmlDocument::GetDeclaredEncoding("<?xml version='1.0' encoding='gb2312'?><a/>"),
            "gb2312");
  EXPECT_EQ(CXmlDocument::GetDeclaredEncoding("<a/>"), "");
}
