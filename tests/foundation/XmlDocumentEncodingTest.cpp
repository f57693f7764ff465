// A file in the encoding its declaration names comes back with its values whole and is written
// back as UTF-8 that says so; a file whose bytes do not all decode is kept aside by the save.
#include "foundation/XmlDocument.h"

#include "foundation/QStringPrinter.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void WriteXmlFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

} // namespace

TEST(XmlDocumentEncodingTest, AFileIsReadInItsDeclaredEncodingAndWrittenBackWhole) {
  struct Case {
    const char* name;
    QByteArray declaration;
    QByteArray value; // in the file's encoding
    QString text;
  };
  const Case cases[] = {
      {"ISO-8859-1", R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", "Bild\xE9r/",
       QStringLiteral(u"Bildér/")},
      {"GB2312", R"(<?xml version='1.0' encoding='gb2312' ?>)", "D:/\xC2\xBC\xCF\xF1/",
       QStringLiteral(u"D:/录像/")},
      {"UTF-8 declared", R"(<?xml version="1.0" encoding="UTF-8"?>)", "Bild\xC3\xA9r/",
       QStringLiteral(u"Bildér/")},
      {"no declaration", "", "Bild\xC3\xA9r/", QStringLiteral(u"Bildér/")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("Systemcfg.xml");
    WriteXmlFile(path, c.declaration + "\r\n<Config><Picture>" + c.value + "</Picture></Config>");
    for (int round = 0; round < 2; ++round) { // as read, then as this program wrote it
      CXmlDocument doc;
      ASSERT_TRUE(doc.LoadFile(path));
      EXPECT_TRUE(doc.GetDoc().contains("<Picture>" + c.text + "</Picture>"))
          << doc.GetDoc().toStdString();
      ASSERT_TRUE(doc.SaveFile(path));
    }
    const QByteArray saved = FileBytes(path);
    EXPECT_TRUE(saved.contains("<Picture>" + c.text.toUtf8() + "</Picture>"));
    if (!c.declaration.isEmpty()) {
      EXPECT_TRUE(saved.contains(R"(encoding="UTF-8")") || saved.contains("encoding='UTF-8'"))
          << saved.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(CXmlDocument::SetAsidePath(path)));
  }
}

TEST(XmlDocumentEncodingTest, AFileWithBytesThatDoNotDecodeIsKeptAsideByItsFirstSave) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Systemcfg.xml");
  const QByteArray original = "<Config><Picture>Bild\xE9r/</Picture><Split>4</Split></Config>";
  WriteXmlFile(path, original); // Latin-1 without a declaration: not UTF-8
  for (int save = 0; save < 2; ++save) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(path));
    ASSERT_TRUE(doc.SaveFile(path));
  }
  EXPECT_EQ(FileBytes(CXmlDocument::SetAsidePath(path)), original);
  EXPECT_FALSE(QFileInfo::exists(CXmlDocument::SetAsidePath(path) + ".1"))
      << "the second save read a file it wrote itself";
  WriteXmlFile(path, original);
  CXmlDocument again;
  ASSERT_TRUE(again.LoadFile(path));
  ASSERT_TRUE(again.SaveFile(path));
  EXPECT_EQ(FileBytes(CXmlDocument::SetAsidePath(path) + ".1"), original) << "an earlier one stays";
}
