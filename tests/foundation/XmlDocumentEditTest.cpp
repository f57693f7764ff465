/*
 * These tests parse short XML texts, walk and edit them through CXmlDocument, and compare the
 * resulting text exactly. The document keeps its text together with a table of elements, and each
 * edit must change both; expectSameAsReparse proves it by parsing the edited text anew and
 * comparing the tables. Navigation and most edits work from a current position, so a test first
 * finds or enters an element and then changes it. Ill-formed input is used on purpose, because the
 * parser keeps what it can. The last test saves to disk and checks bytes, permissions and
 * failures.
 */
#include "foundation/QStringPrinter.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlTableCheck.h"
#include "foundation/XmlText.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

namespace {

CXmlDocument parsed(const QString& text) {
  // The result of ParseText is dropped, since many tests pass ill-formed text and still want the
  // document made from it.
  CXmlDocument doc;
  doc.ParseText(text);
  return doc;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  // A marker for a file that cannot be opened, so that it differs from a file that is empty.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The maintained table must equal what a new parse of the edited text finds.
void expectSameAsReparse(const CXmlDocument& doc, const char* step) {
  // The table is checked against itself first, then against a fresh parse. These assertions leave
  // only this helper, so a caller that has to stop must ask HasFatalFailure().
  ASSERT_EQ(XmlTableProblem(doc), "") << step << ": " << doc.GetDoc().toStdString();
  CXmlDocument again;
  again.ParseText(doc.GetDoc());
  ASSERT_EQ(XmlTableRows(doc), XmlTableRows(again)) << step << ": " << doc.GetDoc().toStdString();
}

} // namespace

TEST(XmlNavigate, FindEnterLeaveWalkAsTheSystemReads) {
  CXmlDocument doc = parsed("<Table><Item code='1'/><x/><Item code='2'><Sub/></Item></Table>");
  ASSERT_TRUE(doc.FindElement("Table"));
  // Asked of a second document, so that the search does not move the position in doc.
  EXPECT_FALSE(parsed(doc.GetDoc()).FindElement("Tab")) << "a prefix of a tag does not match";
  ASSERT_TRUE(doc.EnterElement());
  EXPECT_FALSE(doc.EnterElement()) << "no current element after entering";
  QStringList codes;
  // The name is read up to the '/', so "Item/more" finds Item. Each call goes on after the current
  // element, which makes the loop end.
  while (doc.FindElement("Item/more")) {
    codes << doc.GetAttribute("code");
    if (doc.EnterElement()) {
      // Only the second Item has a Sub, so the find must succeed exactly when the last code is
      // "2".
      EXPECT_EQ(doc.FindElement("Sub"), codes.last() == "2");
      // Back to the Item itself. Without this the next search would run among its children and
      // miss the second Item.
      doc.LeaveElement();
    }
  }
  EXPECT_EQ(codes, QStringList({"1", "2"}));
  // The failed search left no current element, but the parent is still known, so leaving returns
  // to Table.
  ASSERT_TRUE(doc.LeaveElement());
  EXPECT_EQ(doc.GetNodeName(), "Table");
  EXPECT_FALSE(doc.LeaveElement());
  EXPECT_FALSE(doc.FindElement("Table")) << "the root has no sibling";

  CXmlDocument again = parsed(doc.GetDoc());
  // The first search starts before the root, the second after it, where nothing is left.
  EXPECT_TRUE(again.FindElement("Table"));
  EXPECT_FALSE(again.FindElement("Table"));
}

TEST(XmlNavigate, ElementTextsAndNodeNames) {
  // Text and CDATA are joined, comments and instructions skipped, and a first child element ends
  // the reading. In the second row " x ", "<y>" and " z" make " x <y> z": the lone space between
  // comment and CDATA adds nothing. References to no valid character, or with an unknown name,
  // stay as written.
  const struct {
    const char* text;
    const char* data;
  } cases[] = {
      {"<a> x &amp; y </a>", " x & y "},
      {"<a> x <!--c--> <![CDATA[<y>]]> z<?p?></a>", " x <y> z"},
      {"<a><b/>text</a>", ""},
      {"<a/>", ""},
      {"<a>&#65;&#x41;&#0;&#12345678;&bogus;</a>", "AA&#0;&#12345678;&bogus;"},
  };
  for (const auto& c : cases) {
    CXmlDocument doc = parsed(c.text);
    ASSERT_TRUE(doc.FindElement()) << c.text;
    EXPECT_EQ(doc.GetElementText(), c.data) << c.text;
  }

  CXmlDocument doc =
      parsed("<r><?pi a='1' b=\"2\"?><!-- c --><![CDATA[d]]>e</x><!DOCTYPE q><s/></r>");
  ASSERT_TRUE(doc.FindElement("r") && doc.EnterElement());
  // One row for each node, in document order. The data of an instruction includes its name, that
  // of a doctype is its whole markup, and the end tag without a start is a node of its own.
  const struct {
    int kind;
    const char* name;
    const char* data;
  } nodes[] = {{kXmlProcessingInstruction, "pi", "pi a='1' b=\"2\""},
               {kXmlComment, "#comment", " c "},
               {kXmlCdata, "#cdata-section", "d"},
               {kXmlText, "#text", "e"},
               {kXmlLoneEndTag, "x", "x"},
               {kXmlDoctype, "q", "<!DOCTYPE q>"},
               {kXmlElement, "s", ""}};
  for (const auto& n : nodes) {
    ASSERT_EQ(doc.FindNode(), n.kind) << n.name;
    EXPECT_EQ(doc.GetNodeName(), n.name);
    EXPECT_EQ(doc.GetData(), n.data) << n.name;
    if (n.kind == kXmlProcessingInstruction) {
      EXPECT_EQ(doc.GetFirstAttributeName(), "a");
      EXPECT_EQ(doc.GetAttribute("b"), "2");
    }
  }
  // 0 means that no sibling node is left.
  EXPECT_EQ(doc.FindNode(), 0);
  // Parsed again to search from the start, since the walk above has used up the nodes.
  doc = parsed("<r><?pi a='1' b=\"2\"?><!-- c --><![CDATA[d]]>e</x><!DOCTYPE q><s/></r>");
  ASSERT_TRUE(doc.FindElement("r") && doc.EnterElement());
  // The kinds are bits and can be combined; the text comes before the element, so it is found
  // first.
  EXPECT_EQ(doc.FindNode(kXmlText | kXmlElement), kXmlText);
  EXPECT_TRUE(doc.FindElement("s")) << "element search goes on after the node";
}

TEST(XmlAttributes, ReadingFollowsTheTokenRules) {
  CXmlDocument doc = parsed("<a b='x&amp;y' c='1'/>");
  ASSERT_TRUE(doc.FindElement());
  EXPECT_EQ(doc.GetAttribute("b"), "x&y");
  EXPECT_EQ(doc.GetAttribute("c"), "1");
  EXPECT_EQ(doc.GetAttribute("d"), "");
  EXPECT_EQ(doc.GetFirstAttributeName(), "b");

  doc = parsed("<a b=1/>t</a>");
  ASSERT_TRUE(doc.FindElement());
  EXPECT_EQ(doc.GetAttribute("b"), "1/") << "an unquoted value runs to the '>'";

  // Covers an attribute without a value, references in a value, a value without quotes, and spaces
  // around the '='.
  doc = parsed("<a b c='1' d=\"&#65;&#x41;\" e=plain f = 'spaced'>t</a>");
  ASSERT_TRUE(doc.FindElement());
  EXPECT_EQ(doc.GetAttribute("b"), "");
  EXPECT_EQ(doc.GetAttribute("c"), "1");
  EXPECT_EQ(doc.GetAttribute("d"), "AA");
  EXPECT_EQ(doc.GetAttribute("e"), "plain");
  EXPECT_EQ(doc.GetAttribute("f"), "spaced");
  EXPECT_EQ(doc.GetAttribute("t"), "") << "the content is not searched";
  // Index 0 stands for no element, so there is nothing to read from.
  EXPECT_EQ(doc.GetAttributeAt(0, "c"), "");
}

TEST(XmlAttributes, SettingReplacesOrInsertsAndKeepsTheTable) {
  // Only the attribute's own characters change; the rest of the tag keeps its quotes and spaces.
  // New values get double quotes, and a new attribute goes in before the "/>". In the last row the
  // '/' belongs to the old value "1/" and goes with it, which leaves an open tag.
  const struct {
    const char* text;
    const char* name;
    const char* value;
    const char* after;
  } cases[] = {
      {"<a b='1'/>", "b", "x\"y", "<a b=\"x&quot;y\"/>"},
      {"<a b='1'/>", "c", "v", "<a b='1' c=\"v\"/>"},
      {"<a b=1 >t</a>", "b", "<&>'", "<a b=\"&lt;&amp;&gt;&apos;\" >t</a>"},
      {"<a b c='1'/>", "b", "2", "<a b=\"2\" c='1'/>"},
      {"<a>\r\n<k/></a>", "n", "5", "<a n=\"5\">\r\n<k/></a>"},
      {"<a b=1/>t</a>", "b", "2", "<a b=\"2\">t</a>"}, // the '/' is the value's, a stays open
      {"<a b=1/>", "b", "2", "<a b=\"2\">"},
  };
  for (const auto& c : cases) {
    CXmlDocument doc = parsed(c.text);
    ASSERT_TRUE(doc.FindElement());
    ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentElement(), c.name, c.value)) << c.text;
    EXPECT_EQ(doc.GetDoc(), c.after);
    // Reading gives the value back unescaped, so it equals what was set.
    EXPECT_EQ(doc.GetAttribute(c.name), c.value);
    expectSameAsReparse(doc, c.text);
  }
  CXmlDocument doc = parsed("<a/>");
  // Element 1 exists already, yet the call is refused until a search has set a position.
  EXPECT_FALSE(doc.SetAttribute(1, "b", "1")) << "no position yet";
  ASSERT_TRUE(doc.FindElement());
  EXPECT_FALSE(doc.SetAttribute(0, "b", "1"));
  EXPECT_FALSE(doc.SetAttribute(1, "b c", "1")) << "a name that would break the tag";
  EXPECT_TRUE(doc.SetAttributeInt(1, "n", -7));
  EXPECT_EQ(doc.GetDoc(), "<a n=\"-7\"/>");
}

TEST(XmlEdit, AddedElementsGetTheirLineBreaks) {
  CXmlDocument doc = parsed("<r></r>");
  ASSERT_TRUE(doc.FindElement() && doc.EnterElement());
  ASSERT_TRUE(doc.AddElement("x", "t"));
  // An empty parent gets a break after its start tag and one after the new element. The next add
  // finds the first already there and writes only its own.
  EXPECT_EQ(doc.GetDoc(), "<r>\r\n<x>t</x>\r\n</r>");
  ASSERT_TRUE(doc.AddElement("y", "a<b"));
  EXPECT_EQ(doc.GetDoc(), "<r>\r\n<x>t</x>\r\n<y>a&lt;b</y>\r\n</r>");
  EXPECT_EQ(doc.GetNodeName(), "y");
  expectSameAsReparse(doc, "add");

  // Each flag changes one thing: a space before the slash, no breaks, or a start tag alone. An
  // empty or unclosed parent is opened or given its end tag, so "<r />" becomes "<r >" with its
  // space kept.
  const struct {
    const char* text;
    int flags;
    const char* after;
  } cases[] = {
      {"<r/>", 0, "<r>\r\n<n/>\r\n</r>"},
      {"<r />", CXmlDocument::kAddSpaceSlash, "<r >\r\n<n />\r\n</r>"},
      {"<r/>", CXmlDocument::kAddNoLines, "<r><n/></r>"},
      {"<r><k/></r>", CXmlDocument::kAddStartOnly, "<r><k/><n>\r\n</r>"},
      {"<r>", 0, "<r>\r\n<n/>\r\n</r>"},
  };
  for (const auto& c : cases) {
    CXmlDocument d = parsed(c.text);
    ASSERT_TRUE(d.FindElement() && d.EnterElement());
    ASSERT_TRUE(d.AddElement("n", "", c.flags)) << c.text;
    EXPECT_EQ(d.GetDoc(), c.after) << c.text;
    EXPECT_EQ(XmlTableProblem(d), "") << c.text;
  }
  CXmlDocument child = parsed("<r><a/></r>");
  ASSERT_TRUE(child.FindElement("r"));
  // Adds below the current element without entering it. No break comes before c, because <a/>
  // already stands there.
  ASSERT_TRUE(child.AddElement("c", 5, CXmlDocument::kAddChild | CXmlDocument::kAddCdata));
  EXPECT_EQ(child.GetDoc(), "<r><a/><c><![CDATA[5]]></c>\r\n</r>");
  EXPECT_EQ(child.GetNodeName(), "r") << "the current element stays";
  EXPECT_EQ(child.GetTagNameAt(child.GetChildElement()), "c");
  expectSameAsReparse(child, "child");
  EXPECT_FALSE(child.AddElement("", "x"));
  // Text needs an end tag behind it, which a start tag alone does not have.
  EXPECT_FALSE(child.AddElement("x", "t", CXmlDocument::kAddStartOnly));
}

TEST(XmlEdit, SetDataContentAndRemoval) {
  CXmlDocument doc =
      parsed("<c><AutoLogin>0</AutoLogin><Empty/><Bad>x<</Bad><K>\r\n <i/>\r\n</K></c>");
  ASSERT_TRUE(doc.FindElement() && doc.EnterElement());
  ASSERT_TRUE(doc.FindElement("AutoLogin"));
  ASSERT_TRUE(doc.SetData("1 & 2"));
  ASSERT_TRUE(doc.FindElement("Empty"));
  ASSERT_TRUE(doc.SetData(7));
  ASSERT_TRUE(doc.FindElement("Bad"));
  // The second '<' in "x<<" makes the content faulty; replacing that content must also clear the
  // flag.
  EXPECT_TRUE(doc.Element(doc.GetCurrentElement()).flags & CXmlDocument::kContentError);
  ASSERT_TRUE(doc.SetData("fine"));
  EXPECT_FALSE(doc.Element(doc.GetCurrentElement()).flags & CXmlDocument::kContentError);
  ASSERT_TRUE(doc.FindElement("K"));
  EXPECT_FALSE(doc.SetData("x")) << "an element with children keeps them";
  EXPECT_EQ(doc.GetElementContent(), "\r\n <i/>\r\n");
  EXPECT_EQ(doc.GetDoc(), "<c><AutoLogin>1 &amp; 2</AutoLogin><Empty>7</Empty><Bad>fine</Bad>"
                          "<K>\r\n <i/>\r\n</K></c>");
  // Takes markup and not text: the children are parsed into the table, and the old child is gone,
  // where SetData refused.
  EXPECT_TRUE(doc.SetElementContent("<j a='1'>t</j><k/>"));
  EXPECT_EQ(doc.GetOuterMarkup(), "<K><j a='1'>t</j><k/></K>");
  expectSameAsReparse(doc, "content");
  ASSERT_TRUE(doc.EnterElement() && doc.FindElement("k"));
  // Returns from k to K, so that the next call replaces the content of K.
  ASSERT_TRUE(doc.LeaveElement());
  EXPECT_FALSE(doc.SetElementContent("<open>")) << "ill-formed content is reported";

  CXmlDocument r = parsed("<r>\r\n<a/>\r\n<b/>\r\n<c/>\r\n</r>");
  ASSERT_TRUE(r.FindElement() && r.EnterElement() && r.FindElement("b"));
  // RemoveElement takes one line break with the element, so no blank line is left between a and c.
  ASSERT_TRUE(r.RemoveElement());
  EXPECT_EQ(r.GetDoc(), "<r>\r\n<a/>\r\n<c/>\r\n</r>");
  EXPECT_EQ(r.GetNodeName(), "a") << "the previous sibling becomes current";
  expectSameAsReparse(r, "remove");
  // RemoveNode cuts the node alone. The breaks before and after c then meet and form one
  // whitespace node of 4 characters, two times \r\n.
  ASSERT_TRUE(r.FindElement("c") && r.RemoveNode());
  EXPECT_EQ(r.GetDoc(), "<r>\r\n<a/>\r\n\r\n</r>");
  EXPECT_EQ(r.GetNodeType(), kXmlWhitespace) << "the space around the cut is one node now";
  EXPECT_EQ(r.GetNodeLength(), 4);
  // The whitespace node is current now, so this removes it and steps back to a.
  ASSERT_TRUE(r.RemoveNode());
  EXPECT_EQ(r.GetDoc(), "<r>\r\n<a/></r>");
  EXPECT_EQ(r.GetNodeName(), "a");
  expectSameAsReparse(r, "remove node");
  ASSERT_TRUE(r.LeaveElement());
  EXPECT_EQ(r.GetTagNameAt(r.GetChildElement()), "a") << "leaving makes the element the child";
  ASSERT_TRUE(r.RemoveChildElement());
  EXPECT_EQ(r.GetDoc(), "<r>\r\n</r>");
  EXPECT_EQ(r.GetChildElement(), 0);
}

TEST(XmlEdit, NodesAndSubDocuments) {
  CXmlDocument doc = parsed("<r><a/></r>");
  ASSERT_TRUE(doc.FindElement() && doc.EnterElement() && doc.FindElement("a"));
  // Each node goes in after the current one and becomes current itself, so the calls build up the
  // text in their order.
  EXPECT_TRUE(doc.AddNode(kXmlComment, " note "));
  EXPECT_EQ(doc.GetNodeType(), kXmlComment);
  EXPECT_TRUE(doc.AddNode(kXmlText, "a<b"));
  EXPECT_TRUE(doc.AddNode(kXmlElement, "e k='1'"));
  // The tag would read <e k=1/>, where the '/' belongs to the unquoted value and the element stays
  // open.
  EXPECT_FALSE(doc.AddNode(kXmlElement, "e k=1")) << "would not be an empty element";
  // The "]]>" inside would end the section early. A refused node leaves the text as it was, as the
  // full comparison below shows.
  EXPECT_FALSE(doc.AddNode(kXmlCdata, "x]]>y"));
  EXPECT_FALSE(doc.AddNode(kXmlComment, "x-->y"));
  EXPECT_FALSE(doc.AddNode(kXmlLoneEndTag, "a"));
  EXPECT_EQ(doc.GetDoc(), "<r><a/><!-- note -->a&lt;b\r\n<e k='1'/>\r\n</r>");
  expectSameAsReparse(doc, "nodes");

  EXPECT_TRUE(doc.AddSubDocument("  <s><t/></s>  "));
  EXPECT_EQ(doc.GetNodeName(), "s");
  // False does not mean unchanged here: two top elements are reported, yet both are inserted, and
  // u becomes current.
  EXPECT_FALSE(doc.AddSubDocument("<u/><v/>"));
  EXPECT_EQ(doc.GetDoc(),
            "<r><a/><!-- note -->a&lt;b\r\n<e k='1'/>\r\n<s><t/></s>\r\n<u/><v/>\r\n</r>");
  expectSameAsReparse(doc, "sub documents");
  EXPECT_FALSE(doc.AddSubDocument("just text"));
  // The text stands directly after u, the current element, and gets no line breaks.
  EXPECT_TRUE(doc.GetDoc().contains("<u/>just text<v/>"));
  expectSameAsReparse(doc, "text");
}

TEST(XmlEdit, PathsAndSavedPositions) {
  CXmlDocument doc = parsed("<r><i/><j/><i><k/></i></r>");
  ASSERT_TRUE(doc.FindElement() && doc.EnterElement() && doc.FindElement("i") &&
              doc.FindElement("i"));
  // The number counts elements of the same tag only, so the j between the two does not make it 3.
  EXPECT_EQ(doc.GetElementPath(doc.GetCurrentElement()), "/r/i[2]");
  ASSERT_TRUE(doc.FindChildElement("k"));
  // A saved position holds the current element and its child, here i and k.
  EXPECT_TRUE(doc.SavePosition("deep"));
  ASSERT_TRUE(doc.LeaveElement());
  EXPECT_TRUE(doc.SavePosition("top"));
  EXPECT_FALSE(doc.RestorePosition("never"));
  EXPECT_FALSE(doc.SavePosition(""));
  ASSERT_TRUE(doc.RestorePosition("deep"));
  EXPECT_EQ(doc.GetTagNameAt(doc.GetChildElement()), "k");
  EXPECT_EQ(doc.GetNodeName(), "i");
  // Only "deep" points at the removed k; "top" does not and survives.
  ASSERT_TRUE(doc.RemoveChildElement());
  EXPECT_FALSE(doc.RestorePosition("deep")) << "a removed element's position is dropped";
  EXPECT_TRUE(doc.RestorePosition("top"));

  // A copy has its own text and its own saved positions, so an edit in it leaves doc alone.
  CXmlDocument copy = doc;
  ASSERT_TRUE(copy.AddElement("z"));
  EXPECT_NE(copy.GetDoc(), doc.GetDoc());
  EXPECT_TRUE(copy.RestorePosition("top"));
}

TEST(XmlEdit, RandomEditSequencesKeepTheTableAParseWouldBuild) {
  // A fixed seed repeats the same edits on each run, so a failure can be traced again. Another
  // order or number of draws changes every sequence after it.
  std::mt19937 random(20240601);
  // An empty value, a plain one, one that needs escaping, one outside ASCII, and one of line
  // breaks only.
  const QString values[] = {"", "plain", "a<b&c>\"d'", u"设备 камера"_qs, "\r\n"};
  const QString tags[] = {"a", "Item", "x:y"};
  for (int round = 0; round < 40; ++round) {
    CXmlDocument doc =
        parsed("<Config>\r\n<Path><Picture>p</Picture><Disk/></Path>\r\n"
               "<SYS a='1'>\r\n<ShowCaption>1</ShowCaption>\r\n</SYS>\r\n</Config>\r\n");
    for (int step = 0; step < 60; ++step) {
      const int count = doc.GetElementCount();
      // Index 0 is not an element, so e runs from 1 to count - 1: a count of 7 gives 1 to 6.
      const int e = 1 + int(random() % unsigned(count - 1));
      // An index can belong to an element that an earlier step removed; such a pick uses up the
      // step without an edit.
      if (!doc.IsListed(e) || !doc.GotoElement(e))
        continue;
      const QString value = values[random() % 5];
      const QString tag = tags[random() % 3];
      switch (random() % 8) {
      case 0: doc.SetAttribute(e, tag, value); break;
      case 1: doc.AddElement(tag, value); break;
      case 2: doc.AddElement(tag, value, CXmlDocument::kAddChild); break;
      case 3: doc.SetData(value); break;
      case 4:
        // The root is never removed, so later steps still have elements to pick.
        if (doc.GetElementCount() > 3 && doc.Element(0).firstChild != e)
          doc.RemoveElement();
        break;
      // One character is enough for the attribute, and none of the values starts with one that
      // needs escaping.
      case 5: doc.AddSubDocument("<s k='" + value.left(1) + "'><t/>" + tag + "</s>"); break;
      // This call takes markup, so the value must be escaped first, while the calls above get it
      // raw.
      case 6: doc.SetElementContent("<u>" + EscapeText(value) + "</u><v/>"); break;
      case 7: doc.EnterElement() && doc.AddElement(tag, value, CXmlDocument::kAddNoLines); break;
      }
      expectSameAsReparse(doc, "random step");
      // The helper's assertion did not end this test. Stopping here keeps the first bad step as
      // the only one reported.
      if (HasFatalFailure())
        return;
    }
  }
}

TEST(XmlSave, WritesUtf8WithoutMarkAndReplacesAtomically) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.xml");
  CXmlDocument doc = parsed(u"<a t='设'>\U0001F600</a>"_qs);
  ASSERT_TRUE(doc.SaveFile(path));
  EXPECT_EQ(fileBytes(path), "<a t='\xE8\xAE\xBE'>\xF0\x9F\x98\x80</a>");
  // Wide characters are UTF-16 units, so the emoji counts 2 and the text 15. In UTF-8 the Chinese
  // character takes 3 bytes and the emoji 4, which with 12 ASCII characters makes 19.
  EXPECT_EQ(doc.GetResult(), "15 wide chars to 19 bytes");
  ::chmod(QFile::encodeName(path).constData(), 0600);

  CXmlDocument empty;
  ASSERT_TRUE(empty.SaveFile(path));
  // A document without text is saved as an empty file and is no failure.
  EXPECT_EQ(QFileInfo(path).size(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  // The mask drops the file type bits and leaves the permissions that were set before this save.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replaced file keeps its permissions";

  // Puts the text back, so that the last check can show that the failed saves below did not touch
  // it.
  ASSERT_TRUE(doc.SaveFile(path));
  EXPECT_FALSE(doc.SaveFile(dir.filePath("no/such/folder.xml")));
  // After a failed save the result holds the system's message in place of the counts.
  EXPECT_EQ(doc.GetResult(), "No such file or directory");
  EXPECT_FALSE(doc.SaveFile(dir.path()));
  EXPECT_EQ(doc.GetResult(), "Is a directory");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.xml"}) << "no temporary left";
  EXPECT_EQ(fileBytes(path), "<a t='\xE8\xAE\xBE'>\xF0\x9F\x98\x80</a>");
}
