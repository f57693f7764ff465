// A demo of the main window's bars and the login card, built from the generated skin with the
// widgets and layout files alone, and saved as skin_demo.png in the test's working folder for a
// person to look at.
#include "SkinFixture.h"

#include "widgets/ColorRef.h"
#include "widgets/ColorStatic.h"
#include "widgets/PngButton.h"
#include "widgets/ShowStaic.h"

#include "foundation/ImagePainting.h"
#include "foundation/IniFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// A strip that paints one skin image stretched over itself, as the bars do.
class SkinStrip : public QWidget {
public:
  // The image is loaded once, here; painting only stretches it to the widget's current size.
  SkinStrip(QWidget* parent, const QString& image, QRect geometry)
      : QWidget(parent), image_(Skin::MainPath(image)) {
    setGeometry(geometry);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    PaintImage(&p, rect(), &image_, TRUE);
  }

private:
  QImage image_;
};

// Makes a button and puts it where the layout file says. The parent must already have its final
// size, because the rectangle may be counted from its edges. The parent owns the button.
CPngButton* button(QWidget* parent, const QString& image, const QString& file, const QString& key,
                   LayoutMode mode) {
  auto* b = new CPngButton(parent);
  b->SetImage(Skin::MainPath(image), FALSE);
  // Has to follow SetImage, which gives the button the size of one frame and would undo the size
  // from the layout file.
  ApplyControlRect(b, ReadControlRect(file, key, mode, parent->size()));
  return b;
}

CColorStatic* label(QWidget* parent, const QString& text, COLORREF colour, int pixels, bool bold) {
  auto* l = new CColorStatic(parent);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  l->setFont(font);
  l->setText(text);
  l->SetTextColor(colour);
  l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  return l;
}

// Builds the bar across the window's top. What it makes belongs to the window through the chain of
// parents, so nothing is returned.
void titleBar(QWidget* window) {
  auto* bar = new SkinStrip(window, "header_bg.png", QRect(0, 0, window->width(), 30));
  const QString file = "header.ini";
  const COLORREF colour = ReadSkinColor(file, "TITLE", "COLOR");
  int size = 0;
  CIniFile(QStringLiteral("TITLE"), Skin::MainPath(file)).GetFontSize(size);
  // An inch has 72 points, so 720 tenths, and is taken as 96 pixels: a size of 120 gives 120 * 96
  // / 720 = 16 pixels.
  const int pixels = size * 96 / 720; // tenths of a point
  const LayoutRect title =
      ReadControlRect(file, "STATIC_TITLE", LayoutMode::EdgeRelative, bar->size());
  auto* text = label(bar, "VornZUD", colour, pixels, true);
  // Only the left edge is fixed here, at 10; the row and the size come from the layout file.
  text->setGeometry(10, title.top, title.width(), title.height());
  auto place = [&](QWidget* w, const char* key) {
    const LayoutRect r = ReadControlRect(file, key, LayoutMode::EdgeRelative, bar->size());
    // Takes the title's top instead of the control's own, so that everything in the bar starts on
    // one line.
    w->setGeometry(r.left, title.top, r.width(), r.height());
  };
  auto* clock = label(bar, "2024-03-05 09:05:07", colour, pixels, false);
  place(clock, "STATIC_TIME");
  // Made before the buttons, because later siblings are stacked above earlier ones; made after
  // them, it would cover them.
  auto* background = new CShowStaic(bar);
  background->SetImage(Skin::MainPath("title_btn_bg.png"), TRUE, TRUE, 0);
  place(background, "STATIC_BTN_BG");
  const std::pair<const char*, const char*> buttons[] = {{"help.png", "BTN_ABOUT"},
                                                         {"lock.png", "BTN_LOCK"},
                                                         {"min.png", "BTN_MIN"},
                                                         {"close.png", "BTN_CLOSE"}};
  for (const auto& [image, key] : buttons) {
    auto* b = new CPngButton(bar);
    b->SetImage(Skin::MainPath(image), FALSE);
    place(b, key);
  }
}

void bottomBar(QWidget* window) {
  // The bars are stacked by fixed offsets: 30 + 43 = 73 is where the tool bar starts, and 73 + 60
  // = 133 where the device panel does. A change of one height has to move those below it.
  auto* bar = new SkinStrip(window, "BottomTool_bg.png", QRect(0, 30, window->width(), 43));
  const std::pair<const char*, const char*> tabs[] = {{"BTN_LIVE", "Live View"},
                                                      {"BTN_PLAYBACK", "Playback"},
                                                      {"BTN_SYSCONFIG", "System"},
                                                      {"BTN_DVICE", "Devices"},
                                                      {"BTN_EMAP", "E-Map"}};
  for (const auto& [key, caption] : tabs) {
    auto* b = button(bar, "top_tab.png", "bottom_config.ini", key, LayoutMode::Absolute);
    // The caption stands 5 pixels below the centre. Colour 0 is black, for which the button
    // substitutes a light colour on a face too dark to read it on.
    b->SetCaption(0, 5, 1, caption, 0, 15, 0);
    // The key becomes a QString so that the text is compared; two char pointers would compare
    // their addresses.
    b->SetChecked(QString(key) == "BTN_LIVE");
  }
  const LayoutRect logo =
      ReadControlRect("bottom_config.ini", "PICTURE_LOGO", LayoutMode::Absolute);
  // The logo's left is negative and counts from the right edge, so it is added to the bar's width,
  // and its right field holds the width. A left of -120 starts the logo at 1180 - 120 = 1060.
  auto* picture = new SkinStrip(
      bar, "Logo.png", QRect(bar->width() + logo.left, logo.top, logo.right, logo.height()));
  picture->setObjectName("logo");
}

void previewToolBar(QWidget* window) {
  auto* bar = new SkinStrip(window, "PreviewTool.png", QRect(0, 73, window->width(), 60));
  const std::tuple<const char*, const char*, const char*> tabs[] = {
      {"BTN_GROUP", "groupmanage.png", "Groups"},
      {"BTN_OPTION", "option.png", "Options"},
      {"BTN_RECORD", "recordmanage.png", "Record"},
      {"BTN_USER", "usermanage.png", "Users"},
      {"BTN_LOG", "log.png", "Logs"}};
  for (const auto& [key, image, caption] : tabs) {
    auto* b = new CPngButton(bar);
    b->SetImage(Skin::MainPath(image), FALSE);
    // Placed after SetImage for the same reason as in button().
    ApplyControlRect(b, ReadPreviewToolRect(key, 1, bar->size()));
    b->SetCaption(10, 18, 1, caption, 0, 15, 0);
    // One checked tab among unchecked ones puts both looks side by side in the picture.
    b->SetChecked(QString(key) == "BTN_OPTION");
  }
}

void devicePanel(QWidget* window, int height) {
  auto* panel = new SkinStrip(window, "bg.png", QRect(0, 133, 274, height));
  auto* devices =
      button(panel, "device_list.png", "DEV_config.ini", "BTN_DEVICE_LIST", LayoutMode::Absolute);
  devices->SetCaption(0, 2, 1, "Devices", 0, 15, 0);
  devices->SetChecked(TRUE);
  auto* groups =
      button(panel, "device_list.png", "DEV_config.ini", "BTN_GROUP_LIST", LayoutMode::Absolute);
  groups->SetCaption(0, 2, 1, "Groups", 0, 15, 0);
  // The image lies one folder above the one MainPath gives, hence the step up.
  auto* tree = new SkinStrip(panel, "../ImageList.bmp", QRect(12, 48, 270, 18));
  tree->setObjectName("imagelist");
}

// Builds the card at the given point of the window; the controls on it are placed in the card's
// own coordinates.
void loginCard(QWidget* window, QPoint at) {
  auto* card = new SkinStrip(window, "Login_background.png", QRect(at, QSize(490, 321)));
  const QString file = "Login_config.ini";
  const COLORREF colour = ReadSkinColor(file, "FONT", "FONTCOLOR");
  auto place = [&](QWidget* w, const char* key) {
    // Absolute positions do not depend on the panel's size, so none is passed.
    ApplyControlRect(w, ReadControlRect(file, key, LayoutMode::Absolute));
  };
  place(label(card, "Log in to VornZUD", colour, 22, true), "STATIC_TITLE");
  place(label(card, "User", colour, 16, true), "STATIC_LOGIN");
  place(label(card, "Password", colour, 16, true), "STATIC_PWD");
  auto* user = new QComboBox(card);
  user->setEditable(true);
  user->addItem("admin");
  place(user, "COMBO_NAME");
  auto* password = new QLineEdit(card);
  password->setEchoMode(QLineEdit::Password);
  password->setText("secret");
  place(password, "EDIT_PSW");
  // The first element names its type, and the bare braces of the second are converted to it.
  for (const auto& [key, caption] : {std::pair{"BTN_LOGIN", "Log in"}, {"BTN_EXIT", "Exit"}}) {
    auto* b = new CPngButton(card);
    b->SetImage(Skin::MainPath("login_buttom.png"), FALSE);
    place(b, key);
    b->SetCaption(0, 0, 1, caption, RGB(255, 255, 255), 20, 0);
  }
}

// Builds the bar along the bottom and returns the connect button, which the caller has to hover
// once the window is on screen.
CPngButton* shortcutBar(QWidget* window) {
  const int top = window->height() - 40;
  // Starts at 289 and is 1180 - 291 = 889 wide, so it ends at 1178, two pixels short of the
  // window's right edge.
  auto* bar = new SkinStrip(window, "shortcuts_bg.png", QRect(289, top, window->width() - 291, 40));
  const QString file = "shortcuts.ini";
  auto* alarm = button(bar, "alarm.png", file, "BTN_ALARM", LayoutMode::EdgeRelative);
  alarm->SetCaption(0, 3, 1, "Alarms", 0, 15, 0);
  const std::pair<const char*, const char*> buttons[] = {
      {"AllWin.png", "BTN_WINDOWS"},         {"connect.png", "BTN_CONNECT"},
      {"Disconnect.png", "BTN_DISCONNECT"},  {"Dis_All.png", "BTN_DISCONNECT_ALL"},
      {"Fullscreen.png", "BTN_FULL_WINDOW"}, {"Sequence.png", "BTN_SEQUENCE"},
      {"snapshot.png", "BTN_SNAPSHOT"},      {"record.png", "BTN_RECORD"},
      {"zoom_out.png", "BTN_ZOOM_OUT"},      {"zoom_in.png", "BTN_ZOOM_IN"},
      {"talkback.png", "BTN_TALKBACK"},      {"mute.png", "BTN_MUTE"}};
  CPngButton* hovered = nullptr;
  for (const auto& [image, key] : buttons) {
    auto* b = button(bar, image, file, key, LayoutMode::EdgeRelative);
    // Record is checked, talkback disabled and connect hovered later, so that together with the
    // rest the picture shows all four frames of a strip.
    if (QString(key) == "BTN_RECORD")
      b->SetChecked(TRUE);
    if (QString(key) == "BTN_TALKBACK")
      b->setEnabled(false);
    if (QString(key) == "BTN_CONNECT")
      hovered = b;
  }
  return hovered;
}

} // namespace

class SkinDemo : public GeneratedSkin {};

TEST_F(SkinDemo, PaintsTheBarsAndTheLoginCardFromTheSkin) {
  QWidget window;
  window.resize(1180, 620);
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(0x14, 0x17, 0x1b));
  window.setPalette(palette);
  titleBar(&window);
  bottomBar(&window);
  previewToolBar(&window);
  devicePanel(&window, window.height() - 133);
  loginCard(&window, QPoint(480, 170));
  CPngButton* connect = shortcutBar(&window);
  // Shown after everything is built, since a child added to a visible parent stays hidden until it
  // is shown itself.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mouseMove(connect, QPoint(20, 10));
  // Stops here if the hover did not take, because the saved picture is meant to show it.
  ASSERT_TRUE(connect->IsHover());

  const QImage picture = window.grab().toImage();
  // Saved ahead of the checks below, so the picture is there to look at even when one of them
  // fails.
  ASSERT_TRUE(picture.save(QDir::current().filePath("skin_demo.png")));

  // The close button stands where header.ini puts it from the right edge.
  const LayoutRect close = ReadControlRect("header.ini", "BTN_CLOSE", LayoutMode::EdgeRelative,
                                           QSize(window.width(), 30));
  EXPECT_EQ(close.right, window.width() - 10);
  // The checked tab is the light one; an unchecked one is darker.
  const LayoutRect live = ReadControlRect("bottom_config.ini", "BTN_LIVE", LayoutMode::Absolute);
  const LayoutRect playback =
      ReadControlRect("bottom_config.ini", "BTN_PLAYBACK", LayoutMode::Absolute);
  // The layout counts from the bar's top, which is window row 30, hence the added 30. The sample
  // is taken 4 pixels in from the tab's lower left corner, away from the caption in the middle.
  EXPECT_GT(picture.pixelColor(live.left + 4, 30 + live.bottom - 4).lightness(),
            picture.pixelColor(playback.left + 4, 30 + playback.bottom - 4).lightness());
}
