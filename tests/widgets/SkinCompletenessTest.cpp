// The generated skin against every name the system asks of it, and against the panel sizes
// that the panels fix.
#include "SkinFixture.h"

#include "support/TestPaths.h"
#include "widgets/SkinCatalog.h"

#include "foundation/IniFile.h"
#include "foundation/IniReader.h"
#include "foundation/ListFields.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Cuts out one quarter of the strip as an image of its own, so that two frames can be compared
// pixel by pixel.
QImage frame(const QImage& strip, int index) {
  const int w = strip.width() / 4;
  return strip.copy(index * w, 0, w, strip.height());
}

// Lists the control names of a section. The keys are not the names: the name is the first field of
// the value, so "1=BTN_ONE,0,10,10,60,40" gives BTN_ONE.
QStringList skinControlNames(const QString& path, const QString& section) {
  const CIniReader reader(path);
  QStringList keys, names;
  reader.GetKeyNames(keys, section);
  for (const QString& key : keys)
    names.append(GetListField(',', 0, reader.GetString(section, key, QString())).trimmed());
  return names;
}

} // namespace

class SkinCompleteness : public GeneratedSkin {};

TEST_F(SkinCompleteness, EveryImageExistsUnderItsExactNameAndLoads) {
  for (const SkinImage& image : SkinImages()) {
    const QString path = Skin::Folder() + image.path;
    EXPECT_FALSE(QImage(path).isNull())
        << "missing, unreadable or named in another case: " << qPrintable(path);
  }
}

TEST_F(SkinCompleteness, ButtonStripsHaveFourDistinctFrames) {
  for (const SkinImage& image : SkinImages()) {
    if (image.kind != SkinImageKind::ButtonStrip)
      continue;
    const QImage strip(Skin::Folder() + image.path);
    ASSERT_FALSE(strip.isNull()) << qPrintable(image.path);
    EXPECT_EQ(strip.width() % 4, 0) << qPrintable(image.path);
    if (image.path.endsWith("TitleLine.png"))
      continue; // the separator looks the same in every state; it is always disabled
    // Compares each of the six pairs once, since any two states that look alike would hide a
    // change of state from the user.
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b)
        EXPECT_NE(frame(strip, a), frame(strip, b))
            << qPrintable(image.path) << " frames " << a << " and " << b;
  }
}

// The band under the management tool bar's buttons, where their captions stand, wears the dark
// surface of the setting pages below it, not a light grey strip of its own.
TEST_F(SkinCompleteness, TheToolBarsCaptionBandWearsThePagesSurface) {
  const QImage bar(Skin::MainPath("PreviewTool.png"));
  const QImage page(Skin::MainPath("setup_bg2.png"));
  ASSERT_FALSE(bar.isNull());
  ASSERT_FALSE(page.isNull());
  // The reference is the middle of the page's top row, the part that touches the tool bar.
  const int pageGrey = qGray(page.pixel(page.width() / 2, 0));
  // Samples every fourth row from 40 down, at the left, the middle and the right; a bar 60 high
  // gives rows 40, 44, 48, 52 and 56. The last two rows are left out.
  for (int y = 40; y < bar.height() - 2; y += 4)
    for (int x : {10, bar.width() / 2, bar.width() - 10}) {
      const int grey = qGray(bar.pixel(x, y));
      // The two need not be equal: up to 23 of the 255 grey levels may lie between them, which
      // leaves room for shading.
      EXPECT_LT(std::abs(grey - pageGrey), 24) << x << "," << y;
    }
}

TEST_F(SkinCompleteness, EveryLayoutFileHoldsEveryKeyItsPanelReads) {
  for (const SkinLayoutFile& layout : SkinLayoutFiles()) {
    const QString path = Skin::MainPath(layout.file);
    ASSERT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    const CIniFile positions(QStringLiteral("WND_POSTION"), path);
    for (const QString& key : layout.controls) {
      const QString value = positions.GetString(key);
      int field = 0;
      // Only the presence of four integers is checked, one for each edge of the rectangle; the
      // numbers themselves are judged in ControlsFitThePanelsTheyArePlacedIn.
      for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(GetListInt(i, &field, value))
            << qPrintable(layout.file) << " " << qPrintable(key) << "=" << qPrintable(value);
    }
    // These keys lie in sections of their own, and a CIniFile is bound to one section, so each key
    // opens the file again.
    for (const SkinKey& key : layout.values)
      EXPECT_FALSE(CIniFile(key.section, path).GetString(key.key).isEmpty())
          << qPrintable(layout.file) << " [" << qPrintable(key.section) << "] "
          << qPrintable(key.key);
  }
}

TEST_F(SkinCompleteness, SkinnedPanelsHaveTheirImagesAndNamedControls) {
  for (const SkinLayoutFile& layout : SkinLayoutFiles()) {
    if (!layout.skinDialog)
      continue;
    const QString path = Skin::MainPath(layout.file);
    const CIniReader reader(path);
    const QString main = reader.GetString("Screen", "Main", QString());
    ASSERT_FALSE(main.isEmpty()) << qPrintable(layout.file);
    for (const char* state : {"Main", "Mask", "Over", "Down", "Disabled"}) {
      // A state without a picture of its own falls back to Main, so a file may leave the other
      // four out, but a picture that it does name has to load.
      const QString image = reader.GetString("Screen", state, main);
      EXPECT_FALSE(QImage(Skin::MainPath(image)).isNull())
          << qPrintable(layout.file) << " " << state << "=" << qPrintable(image);
    }
    const QStringList buttons = skinControlNames(path, "BUTTONINFO");
    // The names compare with case, as the panel's own look-ups do.
    for (const QString& name : layout.buttons)
      EXPECT_TRUE(buttons.contains(name)) << qPrintable(layout.file) << " " << qPrintable(name);
    const QStringList labels = skinControlNames(path, "TEXTINFO");
    for (const QString& name : layout.labels)
      EXPECT_TRUE(labels.contains(name)) << qPrintable(layout.file) << " " << qPrintable(name);
  }
}

// The sizes the panels give themselves; every control must lie inside, at the narrowest width
// a panel is laid out at when its width follows the screen.
TEST_F(SkinCompleteness, ControlsFitThePanelsTheyArePlacedIn) {
  struct Panel {
    const char* file;
    QStringList keys;
    QSize size;
    LayoutMode mode;
  };
  const QStringList bottomBar = {"BTN_ABOUT", "BTN_LIVE", "BTN_PLAYBACK", "BTN_SYSCONFIG",
                                 "BTN_DVICE", "BTN_EMAP", "BTN_EXPORT"};
  // bottom_config.ini holds the controls of two bars. Whatever is neither in bottomBar nor the
  // logo counts as the tool bar's, so a new key of the bottom bar must be added to the list above,
  // or it is measured against the wrong bar.
  QStringList previewTool;
  for (const SkinLayoutFile& layout : SkinLayoutFiles())
    if (layout.file == "bottom_config.ini")
      for (const QString& key : layout.controls)
        if (!bottomBar.contains(key) && key != "PICTURE_LOGO")
          previewTool.append(key);
  // Gives the control keys the catalogue lists for a file, or no keys for a file it does not list,
  // in which case the loop below has nothing to check for that panel.
  auto keysOf = [](const char* file) {
    for (const SkinLayoutFile& layout : SkinLayoutFiles())
      if (layout.file == file)
        return layout.controls;
    return QStringList();
  };
  const Panel panels[] = {
      {"header.ini", keysOf("header.ini"), QSize(1024, 30), LayoutMode::EdgeRelative},
      // The page tabs are wide enough for their longest language at the narrowest screen.
      {"bottom_config.ini", bottomBar, QSize(1280, 43), LayoutMode::Absolute},
      {"bottom_config.ini", previewTool, QSize(1280, 60), LayoutMode::EdgeRelative},
      // The shortcut bar spans the screen less the tree column, at 1280 pixels the narrowest.
      {"shortcuts.ini", keysOf("shortcuts.ini"), QSize(1280 - 291, 40), LayoutMode::EdgeRelative},
      {"Login_config.ini", keysOf("Login_config.ini"), QSize(490, 321), LayoutMode::Absolute},
      {"ExitSoft_config.ini", keysOf("ExitSoft_config.ini"), QSize(490, 321), LayoutMode::Absolute},
      {"register_config.ini", keysOf("register_config.ini"), QSize(490, 321), LayoutMode::Absolute},
      {"PswModify_config.ini", keysOf("PswModify_config.ini"), QSize(356, 233),
       LayoutMode::Absolute},
      {"DEV_config.ini", keysOf("DEV_config.ini"), QSize(274, 35), LayoutMode::Absolute},
      {"leftbottom_config.ini", keysOf("leftbottom_config.ini"), QSize(271, 35),
       LayoutMode::Absolute},
      {"PTZ_config.ini", keysOf("PTZ_config.ini"), QSize(271, 193), LayoutMode::Absolute},
  };
  // Controls shown together must not cover each other; the tool bar's two button sets take
  // turns, the hidden separator and the title bar's button background lie under others.
  const QStringList underneath = {"BTN_LINE", "STATIC_BTN_BG"};
  for (const Panel& panel : panels) {
    const QRect inside(QPoint(0, 0), panel.size);
    // Starts empty for each panel, so controls are compared only with others of the same panel.
    QList<QPair<QString, QRect>> shown;
    for (const QString& key : panel.keys) {
      const LayoutRect r = ReadControlRect(panel.file, key, panel.mode, panel.size);
      const QRect placed(r.left, r.top, r.width(), r.height());
      EXPECT_TRUE(!placed.isEmpty() && inside.contains(placed))
          << panel.file << " " << qPrintable(key) << " at " << r.left << "," << r.top << ","
          << r.right << "," << r.bottom;
      // Tested after the check above, so these controls must still lie inside their panel; only
      // the overlap check is skipped.
      if (panel.keys == previewTool || underneath.contains(key))
        continue;
      // Compares with the controls placed earlier, which covers each pair once. Touching is
      // allowed: a control over columns 0 to 9 does not intersect one that starts at column 10.
      for (const auto& [other, rect] : shown)
        EXPECT_FALSE(rect.intersects(placed))
            << panel.file << " " << qPrintable(key) << " covers " << qPrintable(other);
      shown.append({key, placed});
    }
  }
  // The logo: its first value counts from the right edge, the third is its width.
  const LayoutRect logo =
      ReadControlRect("bottom_config.ini", "PICTURE_LOGO", LayoutMode::Absolute);
  EXPECT_LT(logo.left, 0);
  // A left of -120 with a width of 110 would end 10 pixels short of the right edge; a sum above
  // zero would run past it.
  EXPECT_LE(logo.left + logo.right, 0);
  EXPECT_LE(logo.bottom, 43);
}

TEST_F(SkinCompleteness, EveryMapPinOfTheCatalogueLivesInTheOnePinFolder) {
  QFile catalogue(Skin::Folder() + "MapPin/MapPinCfg.xml");
  ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(catalogue.readAll());
  // Captures the file name from the name attribute, which must directly follow the tag's name for
  // a pin to be found.
  const QRegularExpression pin(R"re(<Pin name="([^"]+)")re");
  int count = 0;
  for (const QRegularExpressionMatch& m : pin.globalMatch(text)) {
    ++count;
    const QImage strip(Skin::Folder() + "MapPin/" + m.captured(1));
    EXPECT_FALSE(strip.isNull()) << qPrintable(m.captured(1));
    // The frames are square and stand side by side, so a strip 32 high must be 96 wide.
    EXPECT_EQ(strip.width(), strip.height() * 3) << "three frames: " << qPrintable(m.captured(1));
  }
  // Without this, a catalogue in which the pattern finds no pin would pass with nothing checked.
  EXPECT_GT(count, 0);
  // The catalogue states its own number of pins, which has to be kept in step when a pin is added
  // or removed.
  EXPECT_TRUE(text.contains(QStringLiteral("count=\"%1\"").arg(count)));
}

namespace {

// Maps each file's path to the hash of its content. The paths are relative to the root, so that
// trees in two different folders can compare equal. A difference in names shows as well as one in
// bytes.
QMap<QString, QByteArray> hashTree(const QString& root) {
  QMap<QString, QByteArray> hashes;
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly))
      hashes.insert(QDir(root).relativeFilePath(file.fileName()),
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
  }
  return hashes;
}

} // namespace

TEST(SkinGenerator, PaintsTheSameBytesEveryRun) {
  QTemporaryDir first, second;
  // Each run is a process of its own, so anything that varies between processes, such as the
  // iteration order of a QHash, would show in the output.
  for (const QTemporaryDir* out : {&first, &second}) {
    QProcess generator;
    generator.start(VZ_SKINGEN, {VZ_SKIN_MANIFEST, out->path()});
    // Waits up to two minutes, given in milliseconds; it also fails when the generator could not
    // be started.
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().constData();
  }
  const auto a = hashTree(first.path());
  // Two empty folders would compare equal too, so the run must first have produced a skin of some
  // size.
  EXPECT_GT(a.size(), 100);
  EXPECT_EQ(a, hashTree(second.path()));
}
