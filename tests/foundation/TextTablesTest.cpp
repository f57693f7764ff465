/*
 * These tests load the language and operation tables from chosen folders and check their texts,
 * their lookup rules and what happens when a file is bad. TableFolders gives each test an empty
 * program folder and a resource folder of its choice, and restores both at the end. A Load looks
 * in the program folder first, then in the resources, and at last falls back to the English table,
 * so what a test writes into the temporary folder decides which file is read. Some tests check the
 * shipped tables themselves, or scan the sources for ids, and so fail when a table or a list lags
 * behind the code.
 */
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "foundation/QStringPrinter.h"
#include "foundation/TextIdsInUse.h"
#include "platform/Folders.h"
#include "support/TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

// Program folder: an empty temporary one; resource folder: the given one.
struct TableFolders {
  QTemporaryDir home;
  // The old folders are saved by initializers, before the constructor body sets the new ones; the
  // destructor hands them back even when an assertion ends the test early.
  QString program = Folders::ProgramDir();
  QString resources = Folders::ResourceDir();
  explicit TableFolders(const QString& resourceDir) {
    Folders::SetProgramDir(home.path());
    Folders::SetResourceDir(resourceDir);
  }
  ~TableFolders() {
    Folders::SetProgramDir(program);
    Folders::SetResourceDir(resources);
  }
};

// Passed as the resource folder, so that the small test tables are found as if they were shipped.
const QString kFixtures = VZ_SOURCE_DIR + "/tests/data/xml";

} // namespace

TEST(TextTables, EveryIdInUseHasATextInAllFourLanguages) {
  TableFolders folders(VZ_RESOURCE_DIR);
  for (const char* suffix : kLanguageSuffixes) {
    // New tables for each language, so that a text left from the previous one cannot answer for an
    // id that this one lacks.
    CLanTable texts;
    COperationTable operations;
    ASSERT_TRUE(texts.Load(QString("LanTable-%1.xml").arg(suffix))) << suffix;
    ASSERT_TRUE(operations.Load(QString("OperationTable-%1.xml").arg(suffix))) << suffix;
    for (int id : kLanguageTextIds) {
      QString text;
      // A text of blanks counts as missing. The && keeps the text from being judged when the
      // lookup itself failed.
      EXPECT_TRUE(texts.Lookup(id, text) && !text.trimmed().isEmpty()) << suffix << " " << id;
    }
    for (int code : kOperationCodes) {
      QString text;
      EXPECT_TRUE(operations.GetText(code, text) && !text.isEmpty()) << suffix << " " << code;
    }
  }
}

// Each operation code the program writes has the one meaning of the entry that writes it: what
// the operator reads in the log for each event, in words of its own (not taken from the table).
TEST(TextTables, EachLoggedOperationReadsAsTheEventThatWroteIt) {
  TableFolders folders(VZ_RESOURCE_DIR);
  const struct {
    int code;
    const char* words;
  } events[] = {
      {10001, "Log in"},
      {10002, "Exit"},
      {10101, "Add device"},
      {10102, "Delete device"},
      {10103, "Modify device"},
      {10104, "Modify channel"},
      {10105, "Add area"},
      {10106, "Rename area"},
      {10107, "Delete area"},
      {10108, "Save time schedule"},
      {10109, "Save linkage plan"},
      {10114, "Save system settings"},
      {10115, "Save channel linkage"},
      {40005, "Disk full"},
      {60006, "Recording moved to another disk"},
      {60101, "Recording started"},
      {60102, "Record file begun"},
      {60103, "Recording start failed"},
      {60104, "Alarm recording started"},
      {60105, "Alarm record file begun"},
      {60106, "Alarm recording failed"},
      {60107, "Snapshot taken"},
      {60108, "Snapshot saved"},
      {60109, "Snapshot failed"},
      {60110, "Video connected"},
      {60111, "Video link up"},
      {60112, "Video connection lost"},
      {60113, "Recording stopped"},
      {60114, "Alarm recording ended"},
      {60115, "Alarm recording already running"},
      {60116, "Setting not supported by the device"},
      {60117, "Serial port could not be opened"},
      {60118, "Record file could not be written"},
      {60119, "Recording lost frames: the client fell behind"},
  };
  COperationTable english;
  ASSERT_TRUE(english.Load("OperationTable-en.xml"));
  for (const auto& e : events) {
    QString text;
    // A failed lookup is reported with its code, and the comparison after it then shows an empty
    // text against the expected words.
    EXPECT_TRUE(english.GetText(e.code, text)) << e.code;
    EXPECT_EQ(text, QString::fromUtf8(e.words)) << e.code;
  }
  // The other languages: a text of their own for each, never two events with one text.
  for (const char* suffix : kLanguageSuffixes) {
    COperationTable table;
    ASSERT_TRUE(table.Load(QString("OperationTable-%1.xml").arg(suffix))) << suffix;
    // One set for each table: two languages may share a text, two events of one language may not.
    std::set<QString> seen;
    for (const auto& e : events) {
      QString text;
      EXPECT_TRUE(table.GetText(e.code, text) && !text.isEmpty()) << suffix << " " << e.code;
      // insert() gives false in second when the text is already in the set. If 60101 and 60104 had
      // the same words, the row of 60104 would fail and print them.
      EXPECT_TRUE(seen.insert(text).second)
          << suffix << " " << e.code << " repeats " << text.toStdString();
    }
  }
}

// A literal id in a call of the code that the lists above lack would show an empty text.
TEST(TextTables, TheListsHoldEveryLiteralIdTheCodeAsksFor) {
  // Sets make each membership test below a plain count() of 0 or 1.
  const std::set<int> language(std::begin(kLanguageTextIds), std::end(kLanguageTextIds));
  const std::set<int> operations(std::begin(kOperationCodes), std::end(kOperationCodes));
  // Only a literal number matches: GetLanText(10294) captures 10294, while GetLanText(id) is
  // passed over, so ids that come from a variable have to be put into the list by hand.
  const QRegularExpression lanCall(R"(GetLanText\(\s*(\d+)\s*\))");
  // The comma after the number is required, because this call takes the text to fill as its second
  // argument.
  const QRegularExpression opCall(R"(GetText\(\s*(\d+)\s*,)");
  QDirIterator it(VZ_SOURCE_DIR + "/src", {"*.cpp", "*.h"}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(f.readAll());
    for (auto m = lanCall.globalMatch(source); m.hasNext();) {
      // captured(1) holds the digits alone, without the call and the blanks around them.
      const int id = m.next().captured(1).toInt();
      EXPECT_TRUE(language.count(id)) << it.filePath().toStdString() << " asks for text " << id;
    }
    for (auto m = opCall.globalMatch(source); m.hasNext();) {
      const int code = m.next().captured(1).toInt();
      EXPECT_TRUE(operations.count(code)) << it.filePath().toStdString() << " asks for " << code;
    }
  }
}

TEST(TextTables, FirstItemWinsAndCodesReadLikeTheRuntime) {
  TableFolders folders(kFixtures);
  CLanTable texts;
  ASSERT_TRUE(texts.Load("table-duplicates.xml"));
  // Four ids that must be found: one whose first text wins, id 0, one whose text holds resolved
  // references, and one with an item nested inside it.
  const struct {
    int id;
    const char* text;
  } cases[] = {{10122, "first"}, {0, "no code"}, {10292, "A & B AB <x>"}, {10301, "outer"}};
  for (const auto& c : cases) {
    // Reset for each row, so that a text left from the row before cannot pass for the answer.
    QString text = "unchanged";
    EXPECT_TRUE(texts.Lookup(c.id, text)) << c.id;
    EXPECT_EQ(text, c.text);
  }
  // The marker shows that a failed lookup leaves the caller's string as it was.
  QString text = "unchanged";
  EXPECT_FALSE(texts.Lookup(10300, text)) << "other elements are not items";
  EXPECT_FALSE(texts.Lookup(10302, text)) << "children of an item are not read";
  EXPECT_EQ(text, "unchanged");
  // The four ids looked up above are the whole table, so a repeated code adds no entry of its own.
  EXPECT_EQ(texts.Count(), 4);

  // Both table classes read the same file layout, so one fixture serves both.
  COperationTable operations;
  ASSERT_TRUE(operations.Load("table-duplicates.xml"));
  ASSERT_TRUE(operations.GetText(10122, text));
  EXPECT_EQ(text, "first");
}

// A bad file fails whether or not the table already held entries; those entries stay.
TEST(TextTables, BadFilesLoadNothingAndFail) {
  // The resource folder holds the fixtures here. With the shipped tables in it, a missing name
  // would load the English table instead, as the last test shows.
  TableFolders folders(kFixtures);
  for (const char* name : {"table-wrong-root.xml", "table-ill-formed.xml", "missing.xml"}) {
    CLanTable texts;
    EXPECT_FALSE(texts.Load(name)) << name;
    EXPECT_EQ(texts.Count(), 0) << name;

    COperationTable operations;
    // The object whose Load has just failed is used again, so a failure must leave it able to
    // load.
    ASSERT_TRUE(texts.Load("table-duplicates.xml"));
    ASSERT_TRUE(operations.Load("table-duplicates.xml"));
    // Held before the second failure. A Load that cleared the table first, or added part of the
    // bad file, would change this count.
    const int held = texts.Count();
    EXPECT_FALSE(texts.Load(name)) << name;
    EXPECT_FALSE(operations.Load(name)) << name;
    EXPECT_EQ(texts.Count(), held) << name;
    QString text;
    // For the operations an old entry that still answers takes the place of the count.
    EXPECT_TRUE(operations.GetText(10122, text) && text == "first") << name;
  }
}

TEST(TextTables, NamesResolveInTheProgramFolderThenTheResources) {
  TableFolders folders(VZ_RESOURCE_DIR);
  CLanTable shipped;
  ASSERT_TRUE(shipped.Load("")) << "an empty name reads LanTable-en.xml";
  QString text;
  ASSERT_TRUE(shipped.Lookup(10294, text));
  EXPECT_EQ(text, "Cancel");

  QFile own(folders.home.filePath("LanTable-en.xml"));
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  // One item is enough to tell the two files apart: the shipped text is "Cancel", this one says
  // "Abort".
  own.write("<Table><Item code='10294' desp='Abort'/></Table>");
  // Closed before the load, so that the buffered bytes are in the file when it is read.
  own.close();
  CLanTable local;
  ASSERT_TRUE(local.Load("LanTable-en.xml"));
  ASSERT_TRUE(local.Lookup(10294, text));
  EXPECT_EQ(text, "Abort");
  // The own table replaces the shipped one as a whole; the two are not merged.
  EXPECT_EQ(local.Count(), 1);

  COperationTable operations;
  // Only a LanTable file was put into the program folder, so the operations still come from the
  // resources.
  ASSERT_TRUE(operations.Load(""));
  ASSERT_TRUE(operations.GetText(10001, text));
  EXPECT_EQ(text, "Log in");
}

TEST(TextTables, GlobalTableAnswersEmptyForUnknownIds) {
  // The global table belongs to the process, so this holds only while no earlier test in the same
  // run has loaded it. The other tests here use tables of their own for that reason.
  EXPECT_EQ(GetLanText(10294), "") << "nothing is loaded yet";
  TableFolders folders(VZ_RESOURCE_DIR);
  // TableFolders restores the folders but not the global tables, which stay Chinese after this
  // test.
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-cn.xml"));
  ASSERT_TRUE(COperationTable::Global().Load("OperationTable-cn.xml"));
  EXPECT_EQ(GetLanText(10294), u"取消"_qs);
  // An unknown id and an unloaded table give the same empty answer.
  EXPECT_EQ(GetLanText(99999), "");
  QString text;
  EXPECT_TRUE(COperationTable::Global().GetText(10002, text));
  EXPECT_EQ(text, u"退出"_qs);
}

// A broken table of the program folder gives way to the shipped one, and says why.
TEST(TextTables, ABrokenOwnTableFallsBackToTheShippedOne) {
  TableFolders folders(VZ_RESOURCE_DIR);
  // Three ways to be broken: not closed, the wrong root, and a right root without a single item.
  const char* const broken[] = {"<Table><Item code='10294' desp='Abort'/>", "<Other/>", "<Table/>"};
  for (const char* bytes : broken) {
    for (const char* name : {"LanTable-en.xml", "OperationTable-en.xml"}) {
      QFile own(folders.home.filePath(name));
      // WriteOnly alone empties the file, so nothing of the previous row is left behind a shorter
      // one.
      ASSERT_TRUE(own.open(QIODevice::WriteOnly));
      own.write(bytes);
    }
    CLanTable texts;
    // Load succeeds although the own file is bad; LoadProblem() alone tells that another table was
    // taken.
    EXPECT_TRUE(texts.Load("LanTable-en.xml")) << bytes;
    QString text;
    EXPECT_TRUE(texts.Lookup(10294, text) && text == "Cancel") << bytes;
    EXPECT_TRUE(texts.LoadProblem().startsWith(folders.home.filePath("LanTable-en.xml")))
        << texts.LoadProblem().toStdString();

    COperationTable operations;
    // An empty name stands for the English table, so it meets the same broken own file.
    EXPECT_TRUE(operations.Load("")) << bytes;
    EXPECT_TRUE(operations.GetText(10001, text) && text == "Log in") << bytes;
    EXPECT_FALSE(operations.LoadProblem().isEmpty());
  }
  CLanTable again;
  // Only the language table is removed. With no own file the shipped one is the normal choice, and
  // nothing is to be reported.
  ASSERT_TRUE(QFile::remove(folders.home.filePath("LanTable-en.xml")));
  EXPECT_TRUE(again.Load("LanTable-en.xml"));
  EXPECT_EQ(again.LoadProblem(), "") << "a missing own table is no problem";
}

// The Portuguese tables speak one variety (the European one, which most of their texts use): for
// each word that the two varieties say differently, only the European word stands in them.
TEST(TextTables, PortugueseSpeaksOneVarietyThroughout) {
  // Collects the texts of both tables, one to a line, so that a hit can later be shown with its
  // line.
  QString texts;
  for (const char* table : {"LanTable-ptg.xml", "OperationTable-ptg.xml"}) {
    QFile file(VZ_RESOURCE_DIR + "/" + table);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << table;
    // The pattern holds )" itself, which would end a plain raw string; the delimiter re prevents
    // that.
    const QRegularExpression desp(R"re(\bdesp="([^"]*)")re");
    for (const QRegularExpressionMatch& m : desp.globalMatch(QString::fromUtf8(file.readAll())))
      texts += m.captured(1) + '\n';
  }
  const struct {
    const char* european;
    const char* brazilian;
  } words[] = {
      {"utilizador", "usuário"},
      {"palavra-passe", "senha"},
      {"ficheiro", "arquivo"},
      {"dispositivo", "aparelho"},
      {"eliminar", "excluir"},
      {"ecrã", "tela"},
      {"câmara", "câmera"},
      {"registo", "registro"},
      {"guardar", "salvar"},
      {"ligação", "conexão"},
      {"definições", "configurações"},
      {"porta série", "porta serial"},
      {"em curso", "em andamento"},
      {"monitorização", "monitoramento"},
      {"introduza", "digite"},
      {"ligado", "conectado"},
      {"religado", "reconectado"},
      {"sessão", "login"},
      {"pesquisa", "busca"},
      {"deteção", "detecção"},
      {"fotograma", "quadro"},
      {"a procurar", "procurando"},
      {"a exportar", "exportando"},
      {"mudar o nome", "renomear"},
      {"passo", "etapa"},
      {"apresentação", "exibição"},
  };
  // Returns the lines with a hit, not a number, so that a failure prints the texts at fault.
  const auto count = [&](const char* word) {
    // Only the start of the word is bound: "utilizador" also finds "utilizadores", but "conectado"
    // is not found inside "reconectado", which is why that pair has a row of its own. With Unicode
    // properties an accented letter counts as part of a word too.
    const QRegularExpression whole(QString(R"((?<!\w)%1)").arg(QRegularExpression::escape(word)),
                                   QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::UseUnicodePropertiesOption);
    QStringList found;
    // Cuts out the start of the line, at most 60 characters. On the first line lastIndexOf() gives
    // -1, and adding 1 makes it position 0.
    for (const QRegularExpressionMatch& m : whole.globalMatch(texts))
      found << texts.mid(texts.lastIndexOf('\n', m.capturedStart()) + 1, 60).section('\n', 0, 0);
    return found;
  };
  for (const auto& w : words) {
    // The European word must occur somewhere, or the row would guard a term that the tables do not
    // use.
    EXPECT_FALSE(count(w.european).isEmpty()) << w.european;
    EXPECT_EQ(count(w.brazilian), QStringList{}) << w.brazilian;
  }
}

// A table of its own name that is not well-formed, with no shipped twin, gives way to the English
// table; the problem names the file and the line where it stops being a table.
TEST(TextTables, AnUnreadableTableWithoutATwinFallsBackToEnglishWithFileAndLine) {
  TableFolders folders(VZ_RESOURCE_DIR);
  const QString own = folders.home.filePath("LanTable-xx.xml");
  const struct {
    const char* bytes;
    int line;
  } cases[] = {
      {"<Table>\n<Item code='10294' desp='Stop'/>\n</Table>\n<Item code='1' desp='x'/>\n", 4},
      {"<Table>\n<Item code='10294' desp='Stop'/>\n<Item code='2' desp='a'></Table>\n", 3},
      {"<Table>\n<Item code='10294' desp='Stop'/>\n", 1},
      {"<Table>\n\n<Item code='10294'/><Other/></Table><Table/>", 3},
      {"<Other/>", 0},
      // Not well-formed, though every item could be read somehow.
      {"<Table>\n<Item macro=\"BROKEN\" code=\"99999\" desp=\"unterminated\n"
       "<Item macro=\"YES\" code=\"10294\" desp=\"Yes\"/>\n</Table>\n",
       2},
      {"<Table>\n<Item code='10294' code='1' desp='Stop'/>\n</Table>\n", 2},
      {"<Table>\n<Item code='10294'desp='Stop'/>\n</Table>\n", 2},
      {"<Table>\n\n<Item code='10294' 'Stop'/>\n</Table>\n", 3},
      {"<Table>\n<Item code='10294' desp='Stop'/>\n</Table>\n\ntrailing words\n", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    QFile file(own);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.bytes);
    // Closed before the load, or the table could be read while its bytes are still in the buffer.
    file.close();
    CLanTable texts;
    EXPECT_TRUE(texts.Load("LanTable-xx.xml"));
    QString text;
    // "Cancel" and not "Stop": the items before the fault could be read, but nothing of a broken
    // file is kept.
    EXPECT_TRUE(texts.Lookup(10294, text) && text == "Cancel") << text.toStdString();
    EXPECT_EQ(texts.LoadFailure().path, own);
    EXPECT_EQ(texts.LoadFailure().line, c.line) << texts.LoadProblem().toStdString();
    EXPECT_FALSE(texts.LoadFailure().reason.contains("bytes to"))
        << texts.LoadFailure().reason.toStdString();
    // Names the file that really answered, so that the report can give both paths.
    EXPECT_EQ(texts.LoadFailure().usedInstead, VZ_RESOURCE_DIR + "/LanTable-en.xml");
  }
  // With the file gone the name exists in neither folder. That is a reported failure, unlike a
  // missing own table whose shipped twin is there.
  QFile::remove(own);
  CLanTable nowhere;
  EXPECT_TRUE(nowhere.Load("LanTable-xx.xml")) << "a table that is nowhere gives way too";
  EXPECT_EQ(nowhere.LoadFailure().reason, "the file does not exist");
}
