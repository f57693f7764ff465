#pragma once
// Walks the nodes of one element's content (or of the document) in order: child elements by
// the table, everything between them by the scanner. Used inside the XML document only.

#include "foundation/XmlDocument.h"

class XmlNodeWalker {
public:
  struct Node {
    int kind = 0;
    int offset = 0;
    int length = 0;
    int element = 0; // the table entry of an element node
  };

  XmlNodeWalker(const CXmlDocument& doc, int parent, int from);
  bool Next(Node& node);

private:
  const CXmlDocument& doc_;
  int pos_;
  int end_;
  int child_;
};
