// Arbitrary bytes go through the XML document as a network reply would: load, navigate,
// read, edit. Nothing may read or write out of bounds, and the element table must stay
// consistent with the text after every step.
#include "foundation/XmlDocument.h"
#include "foundation/XmlTableCheck.h"
#include "foundation/XmlText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(const CXmlDocument& doc, const char* step) {
  const QString problem = XmlTableProblem(doc);
  if (!problem.isEmpty()) {
    std::fprintf(stderr, "%s: %s\n", step, qPrintable(problem));
    std::abort();
  }
}

void readEverything(CXmlDocument& doc) {
  doc.GetFirstAttributeName();
  doc.GetAttribute("a");
  doc.GetNodeName();
  doc.GetElementText();
  doc.GetElementPath(doc.GetCurrentElement());
  doc.GetOuterMarkup();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = Utf8ToWide(reinterpret_cast<const char*>(data), qsizetype(size));
  CXmlDocument doc;
  doc.SetDocFlags(size % 3 == 0 ? CXmlDocument::kIgnoreCase : 0);
  doc.ParseText(text);
  check(doc, "parse");
  CXmlDocument::GetDeclaredEncoding(text);

  // Walk every element and node.
  int steps = 0;
  while (steps++ < 2000) {
    if (doc.FindNode()) {
      readEverything(doc);
      if (doc.GetNodeType() == kXmlElement && doc.EnterElement())
        continue;
    } else if (!doc.LeaveElement()) {
      break;
    }
  }

  // Edits driven by the input's own bytes.
  for (std::size_t i = 0; i < size && i < 64; ++i) {
    const int count = doc.GetElementCount();
    if (count > 1)
      doc.GotoElement(1 + int(data[i]) % (count - 1));
    const QString value = text.mid(qsizetype(i), 6);
    switch (data[i] % 9) {
    case 0: doc.SetAttribute(doc.GetCurrentElement(), "a", value); break;
    case 1: doc.AddElement("n", value, data[i] & 0x16); break;
    case 2: doc.SetData(value); break;
    case 3: doc.RemoveElement(); break;
    case 4: doc.AddSubDocument(value); break;
    case 5: doc.SetElementContent(value); break;
    case 6: doc.FindNode() && doc.RemoveNode(); break;
    case 7: doc.AddElement("c", value, CXmlDocument::kAddChild); break;
    case 8:
      doc.FindNode(kXmlProcessingInstruction) &&
          doc.SetAttribute(doc.GetCurrentElement(), "b", value);
      break;
    }
    check(doc, "edit");
    readEverything(doc);
  }
  return 0;
}
