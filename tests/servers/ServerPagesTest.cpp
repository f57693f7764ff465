// The file-server and HTTP-server pages and the advanced settings dialog that hosts them, against
// the real services on loopback: values apply at once, a port that another program holds changes
// nothing and says why, and the table rows follow only applied values.

#include "HttpFixture.h"

#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "servers/DlgFileServer.h"
#include "servers/DlgHttpServer.h"
#include "servers/FenqFileServer.h"
#include "servers/ServerPageRules.h"
#include "servers/ServerSettingsHost.h"
#include "support/FreePort.h"
#include "support/LookCheck.h"
#include "support/TestPaths.h"
#include "users/DlgAdvancedParam.h"
#include "users/UserTestSupport.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>

namespace {

// Tests only that a TCP connection is accepted within two seconds. No request is sent, so a true
// result proves that something listens on the port, not that it replies correctly.
bool Answers(int port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, quint16(port));
  return socket.waitForConnected(2000);
}

// The main frame's part in the pages, around the real services.
class PagesHost : public IServerSettingsHost {
public:
  // The options and the folder are kept because every start of the HTTP service builds a new
  // HttpService from them.
  PagesHost(const HttpRequestHandler::Options& options, QString programDir)
      : options_(options), programDir_(std::move(programDir)) {}
  int& FileServerEnabled() override { return fileEnabled; }
  int& FileServerPort() override { return filePort; }
  // Counts attempts rather than successes, since the counter rises before the result is known. A
  // test can therefore tell a save that was refused early from one that tried the port and failed.
  int StartFileServer() override {
    ++fileStarts;
    return file.StartService(quint16(filePort), nullptr);
  }
  int StopFileServer() override { return file.StopService(); }
  QString FileServerError() const override { return file.LastError(); }
  HttpServerConfig& HttpConfig() override { return http; }
  int StartHttpServer() override {
    // While a service runs this returns 1 without reading http, so changed values are tried only
    // after StopHttpServer has emptied the pointer.
    if (service)
      return 1;
    // The new service stays in a local until it has started, so a non-null service means a started
    // one. On failure its error text is copied out before the object is destroyed by the return.
    auto started = std::make_unique<HttpService>(options_);
    if (!started->Start(http, programDir_)) {
      httpError = started->LastError();
      return 0;
    }
    service = std::move(started);
    return 1;
  }
  // Destroying the object is what stops the service. With none running this does nothing.
  void StopHttpServer() override { service.reset(); }
  QString HttpServerError() const override { return httpError; }
  // The address box tests count on exactly these two entries, in this order.
  QStringList LocalAddresses() const override { return {"127.0.0.1", "127.0.0.2"}; }
  QString ProgramDir() const override { return programDir_; }

  // The accessors for the enabled flag, the port and the HTTP values return references to these
  // fields, so whatever a page writes through the interface is at once visible to the test.
  int fileEnabled = 0;
  int filePort = 5000;
  int fileStarts = 0;
  CFenqFileServer file;
  HttpServerConfig http;
  std::unique_ptr<HttpService> service;
  QString httpError;

private:
  HttpRequestHandler::Options options_;
  QString programDir_;
};

// Gives each test a PagesHost over the fixture's home folder and database, and reads back the
// settings rows that the pages save.
class ServerPagesTest : public HttpFixture {
protected:
  void SetUp() override {
    HttpFixture::SetUp();
    ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
    // The options carry a pointer to the fixture's registry, so the host must be gone before the
    // fixture is torn down.
    host = std::make_unique<PagesHost>(
        HttpRequestHandler::Options{connection->Path(), "test", 1, &registry}, home.dir());
    // The HTTP service starts out disabled on a port that was free a moment ago. A test that wants
    // it running ticks the box and saves.
    host->http = {0, "127.0.0.1", FreePort(), home.path("www/")};
    // Level 1 may open the advanced dialog; a test below sets 2 and is turned away. The value
    // lives in a shared context, so it is set again for each test.
    TreeContext().UserLevel = 1;
  }
  void TearDown() override {
    // The registered page makers capture the test object and use its host, and the registration is
    // not owned by the test. It is emptied first so that no maker is left pointing at a destroyed
    // host.
    RegisterAdvancedPages({});
    host.reset();
    HttpFixture::TearDown();
  }
  // Returns the values of row 1 in the order the columns are named. The column text is split at
  // commas for the field lookup and also goes unchanged into the SQL, so it must be plain column
  // names.
  QVariantList Row(const QString& table, const QString& columns) {
    db::Recordset rs = OpenRecordset("select " + columns + " from " + table + " where ID = 1");
    QVariantList row;
    for (const QString& c : columns.split(','))
      row << rs.Field(c.trimmed());
    return row;
  }
  // setText bypasses any validator or input mask check that would reject typed keys, so a text
  // such as "70000" reaches SaveConfig and its own check is what gets tested.
  static void Type(QLineEdit* edit, const QString& text) { edit->setText(text); }

  std::unique_ptr<PagesHost> host;
};

} // namespace

TEST(ServerPageRules, RefusalsComeInTheirOrder) {
  // A refusal is the number of a language text, and 0 means accepted. Unticking the service does
  // not skip the port check: an empty port gives 10910 when enabled but 10062 when disabled.
  struct Case {
    bool enabled;
    QString port;
    int refusal;
  } cases[] = {{true, "", 10910},      {false, "", 10062},  {true, "0", 10062},
               {true, "65536", 10062}, {true, "1", 0},      {true, "65535", 0},
               {true, "0080", 0},      {false, "80abc", 0}, {true, "abc", 10062}};
  for (const Case& c : cases)
    EXPECT_EQ(FileServerRefusal(c.enabled, c.port), c.refusal) << c.port.toStdString();

  TempHome home;
  QDir().mkpath(home.path("www"));
  const QString program = home.path("program/");
  QDir().mkpath(program);
  // The folder rule works in one direction. The root, the program folder itself and its parent all
  // contain the program and are refused, while "www" beneath the program folder or beside it is
  // accepted.
  struct HttpCase {
    QString folder;
    int port;
    int refusal;
  } httpCases[] = {{"", 80, 11141},
                   {home.path("www"), 0, 10062},
                   {home.path("www"), 65536, 10062},
                   {home.path("www"), 1, 0},
                   {home.path("www"), 65535, 0},
                   {"/", 8080, kHomeHoldsProgramText},
                   {program, 8080, kHomeHoldsProgramText},
                   {home.dir(), 8080, kHomeHoldsProgramText},
                   {program + "www", 8080, 0}};
  for (const HttpCase& c : httpCases)
    EXPECT_EQ(HttpServerRefusal(c.folder, c.port, program), c.refusal) << c.folder.toStdString();
}

TEST_F(ServerPagesTest, EnablingTheHttpServiceMakesItAnswerAndDisablingStopsIt) {
  TDlgHttpServer page(host.get());
  EXPECT_EQ(page.AddressBox()->count(), 2);
  EXPECT_EQ(page.AddressBox()->currentText(), "127.0.0.1");
  EXPECT_EQ(page.PortEdit()->text().toInt(), host->http.ListenPort);
  // Copied now because the next save with another port changes host->http, and the old number is
  // needed to show that nothing listens there any more.
  const int port = host->http.ListenPort;

  page.EnableBox()->setChecked(true);
  ASSERT_EQ(page.SaveConfig(), 1) << page.ErrorText().toStdString();
  EXPECT_EQ(Curl({QStringLiteral("http://127.0.0.1:%1/index.html").arg(port)}), kIndexPage);
  EXPECT_EQ(Row("HTTPSERVER", "EnableServer,ListenPort,HttpHomePath"),
            (QVariantList{1, port, home.path("www/")}));

  // Another port: the service moves there at once.
  const int moved = FreePort();
  Type(page.PortEdit(), QString::number(moved));
  ASSERT_EQ(page.SaveConfig(), 1) << page.ErrorText().toStdString();
  EXPECT_EQ(Curl({QStringLiteral("http://127.0.0.1:%1/").arg(moved)}), kIndexPage);
  // The page must leave the old port as well as open the new one; a second service left running
  // would pass the fetch above but fail here.
  EXPECT_FALSE(Answers(port));

  page.EnableBox()->setChecked(false);
  ASSERT_EQ(page.SaveConfig(), 1);
  EXPECT_FALSE(host->service);
  EXPECT_FALSE(Answers(moved));
  EXPECT_EQ(Row("HTTPSERVER", "EnableServer")[0].toInt(), 0);
}

TEST_F(ServerPagesTest, AnHttpPortInUseChangesNothingAndSaysWhy) {
  TDlgHttpServer page(host.get());
  page.EnableBox()->setChecked(true);
  ASSERT_EQ(page.SaveConfig(), 1);
  // A copy, not a reference, so that the comparison after the failed save is against the values
  // from before it.
  const HttpServerConfig running = host->http;
  const QVariantList row = Row("HTTPSERVER", "EnableServer,ListenPort,HttpHomePath");

  // Port 0 lets the system choose a free port, and the listener holds it until the test ends.
  // Listening on every address makes it clash with the service's own 127.0.0.1.
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
  Type(page.PortEdit(), QString::number(other.serverPort()));
  EXPECT_EQ(page.SaveConfig(), 0);
  EXPECT_TRUE(page.ErrorText().startsWith(GetLanText(11142) + '\n'));
  // The extra 1 is the newline after the general message, so a message that ends right there, with
  // no reason behind it, fails.
  EXPECT_GT(page.ErrorText().size(), GetLanText(11142).size() + 1) << "the reason follows";
  EXPECT_EQ(host->http, running);
  // The fetch shows that the service still works on its former port after the failed move, beyond
  // the stored values being unchanged.
  EXPECT_EQ(Curl({QStringLiteral("http://127.0.0.1:%1/").arg(running.ListenPort)}), kIndexPage);
  EXPECT_EQ(Row("HTTPSERVER", "EnableServer,ListenPort,HttpHomePath"), row);
}

TEST_F(ServerPagesTest, TheHttpHomeFolderAloneIsAChangeButNeverTheProgramFolder) {
  QDir().mkpath(home.path("other"));
  TDlgHttpServer page(host.get());
  // Replacing the chooser keeps a folder dialog from opening and waiting for a user. The returned
  // path is what OnBrowse puts into the edit.
  page.chooseFolder = [&](const QString& title, const QString&) {
    EXPECT_EQ(title, GetLanText(11139));
    return home.path("other");
  };
  page.OnBrowse();
  EXPECT_EQ(page.HomeEdit()->text(), home.path("other"));
  ASSERT_EQ(page.SaveConfig(), 1);
  EXPECT_EQ(Row("HTTPSERVER", "HttpHomePath")[0].toString(), home.path("other"));
  EXPECT_EQ(host->http.HttpHomePath, home.path("other"));

  // The host reports home.dir() as the program folder, so the first entry is that folder itself
  // and the second contains it. The empty text has a message of its own, 11141.
  for (const QString& refused : {home.dir(), QStringLiteral("/"), QString()}) {
    Type(page.HomeEdit(), refused);
    EXPECT_EQ(page.SaveConfig(), 0);
    EXPECT_EQ(page.ErrorText(), GetLanText(refused.isEmpty() ? 11141 : kHomeHoldsProgramText));
  }
  // Three refused saves in a row must leave the last accepted folder in the table.
  EXPECT_EQ(Row("HTTPSERVER", "HttpHomePath")[0].toString(), home.path("other"));
}

TEST_F(ServerPagesTest, AnAddressThatIsNotLocalIsOfferedLast) {
  // Set before the page is built, because the constructor fills the address box. The foreign
  // address then follows the two local ones at index 2.
  host->http.HttpSvrIP = "10.9.8.7";
  TDlgHttpServer page(host.get());
  EXPECT_EQ(page.AddressBox()->count(), 3);
  EXPECT_EQ(page.AddressBox()->currentIndex(), 2);
  EXPECT_EQ(page.AddressBox()->currentText(), "10.9.8.7");
  EXPECT_EQ(page.SaveConfig(), 1) << "unchanged";
  page.AddressBox()->setCurrentIndex(1);
  EXPECT_EQ(page.SaveConfig(), 1);
  EXPECT_EQ(Row("HTTPSERVER", "HttpSvrIP")[0].toString(), "127.0.0.2");
}

TEST_F(ServerPagesTest, TheFilePageOpensItsPortAndKeepsThePortTextAsTyped) {
  // A port of 0 stands for a frame that has none, and the page then offers 5050. The host gets its
  // usual 5000 back once the page has read the 0.
  host->filePort = 0;
  TDlgFileServer page(host.get());
  EXPECT_EQ(page.PortEdit()->text(), "5050") << "a frame without a port";
  EXPECT_FALSE(page.PortEdit()->isEnabled());
  host->filePort = 5000;
  page.show();
  // The click lands near the left edge, where the box itself is drawn; the centre of a wide check
  // box can lie outside the part that reacts.
  QTest::mouseClick(page.EnableBox(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(page.PortEdit()->isEnabled());

  // Refusals in their order; nothing starts.
  struct Case {
    bool ticked;
    QString port;
    int text;
  } refused[] = {{true, "", 10910}, {false, "", 10062}, {true, "70000", 10062}};
  for (const Case& c : refused) {
    page.EnableBox()->setChecked(c.ticked);
    Type(page.PortEdit(), c.port);
    EXPECT_EQ(page.SaveConfig(), 0);
    EXPECT_EQ(page.ErrorText(), GetLanText(c.text));
  }
  // Attempts are counted too, so 0 shows that each refusal came before the service was asked to
  // start.
  EXPECT_EQ(host->fileStarts, 0);

  const int port = FreePort();
  page.EnableBox()->setChecked(true);
  // The leading zero makes the typed text differ from the number. With a free port of 40123 the
  // edit holds "040123", while the host must end up with 40123.
  Type(page.PortEdit(), "0" + QString::number(port));
  ASSERT_EQ(page.SaveConfig(), 1) << page.ErrorText().toStdString();
  EXPECT_TRUE(Answers(port));
  EXPECT_EQ(host->filePort, port);
  EXPECT_EQ(Row("FILESERVER", "EnableServer")[0].toInt(), 1);
  // Going through text to a decimal number makes the check hold whether or not the stored value
  // keeps its leading zero.
  EXPECT_EQ(Row("FILESERVER", "ListenPort")[0].toString().toInt(), port);

  // Unchanged: neither stopped nor started.
  EXPECT_EQ(page.SaveConfig(), 1);
  EXPECT_EQ(host->fileStarts, 1);

  // A port in use: the service stays where it was.
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
  Type(page.PortEdit(), QString::number(other.serverPort()));
  EXPECT_EQ(page.SaveConfig(), 0);
  EXPECT_TRUE(page.ErrorText().startsWith(GetLanText(11111)));
  EXPECT_EQ(host->filePort, port);
  EXPECT_TRUE(Answers(port));
  EXPECT_EQ(Row("FILESERVER", "ListenPort")[0].toString().toInt(), port);

  page.EnableBox()->setChecked(false);
  // The edit still holds the port of the other listener from the refused save. The port is checked
  // even when the service is being disabled, so a known good one is put back.
  Type(page.PortEdit(), QString::number(port));
  ASSERT_EQ(page.SaveConfig(), 1);
  EXPECT_FALSE(Answers(port));
}

TEST_F(ServerPagesTest, TheAdvancedDialogAppliesThePagesInTurn) {
  Skin::SetFolder(VZ_SKIN_DIR);
  // The order matters: the first maker supplies the file page and the second the HTTP page, which
  // the tree order and the casts below depend on.
  RegisterAdvancedPages({[this](QWidget* p) { return new TDlgFileServer(host.get(), p); },
                         [this](QWidget* p) { return new TDlgHttpServer(host.get(), p); }});
  TDlgAdvancedParam dialog;
  dialog.show();
  QTreeWidget* tree = dialog.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->text(0), GetLanText(10513));
  EXPECT_EQ(root->child(0)->text(0), GetLanText(10789));
  EXPECT_EQ(root->child(1)->text(0), GetLanText(11138));
  EXPECT_FALSE(dialog.FilePage()->isVisible()) << "only the tree at first";
  EXPECT_FALSE(dialog.HttpPage()->isVisible());

  const auto click = [&](QTreeWidgetItem* item) {
    // A tree view receives its mouse events on the viewport, and visualItemRect gives coordinates
    // relative to it, so the click must go there and not to the tree.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  };
  click(root->child(1));
  EXPECT_TRUE(dialog.HttpPage()->isVisible());
  // The root has no page of its own, so choosing it hides the one shown and leaves no shown item.
  click(root);
  EXPECT_FALSE(dialog.HttpPage()->isVisible());
  EXPECT_FALSE(dialog.FilePage()->isVisible());
  EXPECT_EQ(dialog.ShownItem(), nullptr);

  // A file port that opens, then an HTTP port in use: the HTTP page comes to the front with its
  // message, and the file values are already applied; Cancel keeps them.
  auto* file = static_cast<TDlgFileServer*>(dialog.FilePage());
  auto* http = static_cast<TDlgHttpServer*>(dialog.HttpPage());
  const int filePort = FreePort();
  file->EnableBox()->setChecked(true);
  Type(file->PortEdit(), QString::number(filePort));
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
  http->EnableBox()->setChecked(true);
  Type(http->PortEdit(), QString::number(other.serverPort()));
  {
    // Has to exist before OnOK, which brings up the message box. The scope ends its work before
    // the dialog is examined further.
    BoxAnswerer boxes;
    dialog.OnOK();
    // Runs the event loop briefly so that a second box, if one were queued, would appear before
    // the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].startsWith(GetLanText(10122) + ": " + GetLanText(11142)));
  }
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(http->isVisible());
  EXPECT_EQ(tree->currentItem(), root->child(1));
  EXPECT_TRUE(Answers(filePort));
  EXPECT_EQ(host->filePort, filePort);
  dialog.reject();
  EXPECT_EQ(dialog.result(), IDCANCEL);
  EXPECT_TRUE(Answers(filePort));
  // The skin folder is shared by the whole program, so it is cleared again for the tests that
  // follow.
  Skin::SetFolder(QString());
}

TEST_F(ServerPagesTest, OnlyAnAdministratorOpensTheAdvancedDialog) {
  TreeContext().UserLevel = 2;
  BoxAnswerer boxes;
  // Run must return by itself here: the refusal is a single message box and the result equals that
  // of a cancelled dialog.
  EXPECT_EQ(TDlgAdvancedParam::Run(nullptr), IDCANCEL);
  EXPECT_EQ(boxes.boxes, QStringList{BoxText(10616, 10292)});
}

// The dialog with each page in each language: every text fits its control. Pictures are left in
// the working folder (advanced_<page>_<language>.png).
TEST_F(ServerPagesTest, TheDialogAndItsPagesFitTheirTextsInEveryLanguage) {
  Skin::SetFolder(VZ_SKIN_DIR);
  ApplySkinTheme();
  RegisterAdvancedPages({[this](QWidget* p) { return new TDlgFileServer(host.get(), p); },
                         [this](QWidget* p) { return new TDlgHttpServer(host.get(), p); }});
  for (const char* suffix : {"cn", "en", "ptg", "ru"}) {
    SCOPED_TRACE(suffix);
    CLanTable::Global() = CLanTable(); // a load adds to the table; each language alone
    ASSERT_TRUE(CLanTable::Global().Load(QString("LanTable-%1.xml").arg(suffix)));
    // Built anew for each language, after the table is loaded, so that its controls take their
    // texts from that language.
    TDlgAdvancedParam dialog;
    dialog.show();
    for (int item = 0; item < 2; ++item) {
      dialog.OnTreeClick(dialog.Tree()->topLevelItem(0)->child(item));
      // Lets pending layout and paint events run first, so that the geometry measured and the
      // picture saved are those of the page just chosen.
      QCoreApplication::processEvents();
      const QStringList faults = look::Faults(&dialog, QRect(dialog.pos(), dialog.size()));
      EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
      dialog.grab().save(QString("advanced_%1_%2.png").arg(item ? "http" : "file").arg(suffix));
    }
  }
  // The language table is global and now holds the last language of the loop, so it is emptied and
  // loaded with English alone.
  CLanTable::Global() = CLanTable();
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  Skin::SetFolder(QString());
}
