// The snapshot preview: the drawing maths as a table, then a devsim snapshot picture shown, fitted,
// zoomed, scrolled and closed, and printed to a PDF whose page pdftoppm turns into a picture.
// Pictures: snapshot_preview.png, snapshot_preview_fit.png, snapshot_print_page.png and
// auto_preview.png in the working folder.
#include "TestPattern.h"
#include "device/tree/BoxAnswers.h"
#include "foundation/LanTable.h"
#include "liveview/AutoPreviewDlg.h"
#include "liveview/LiveViewMessages.h"
#include "liveview/PreShowView.h"
#include "liveview/Preview.h"
#include "support/LookCheck.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/SkinLayout.h"

#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the preview window the way a user would and compares the pixels it shows with the picture
// it was given. The geometry is first checked as plain arithmetic; the fixture then writes a
// rendered test pattern to a JPEG file and opens a window, into which the tests load pictures
// before they zoom, fit, scroll or print. Printing runs through a replaceable question to a PDF,
// which an outside program turns back into pixels to be measured. The last test stands apart and
// checks a separate dialog that needs no picture.
QImage Snapshot(int width, int height) {
  PatternParams params;
  params.width = width;
  params.height = height;
  params.device = "VEZIDIVU-1";
  params.time = "2026-12-15 04:00:00";
  return QImage::fromData(EncodeJpeg(RenderPattern(params), 90), "JPEG");
}

// JPEG losses and scaling shift colours a little, so pixels are compared per channel with some
// room instead of for equality.
bool Near(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The box around the pixels that are not white.
QRect InkBox(const QImage& page) {
  // Starts as a null rectangle, which uniting ignores, so the first dark pixel sets the box and a
  // blank page leaves it null.
  QRect box;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 235)
        box |= QRect(x, y, 1, 1);
  return box;
}

} // namespace

TEST(SnapshotPreview, DrawingMathsOfFitAndZoomSteps) {
  struct Case {
    QSize client, picture;
    int step;
    bool fit;
    QRect target;
    QSize scroll;
  };
  const QSize big(640, 480), small(100, 50);
  // The origin is half the room left over, never negative: (512 - 100) / 2 = 206 and (384 - 50) /
  // 2 = 167. Each step up adds the picture's size once more, so step 50 makes 100 into 5100, while
  // step -n divides by n + 1: at -50, 640 / 51 is 12. From step 0 up the scroll size is 2 less
  // than the drawn size, below 0 it is equal, and for fit or an empty picture it is zero.
  const Case cases[] = {
      {{512, 384}, big, 0, false, {0, 0, 640, 480}, {638, 478}},
      {{512, 384}, big, 0, true, {0, 0, 512, 384}, {0, 0}},
      {{512, 384}, small, 0, false, {206, 167, 100, 50}, {98, 48}},
      // The origin is that of the natural size while the grown picture fits.
      {{512, 384}, small, 1, false, {206, 167, 200, 100}, {198, 98}},
      {{512, 384}, small, 50, false, {0, 0, 5100, 2550}, {5098, 2548}},
      {{512, 384}, big, -1, false, {96, 72, 320, 240}, {320, 240}},
      {{512, 384}, big, -50, false, {250, 187, 12, 9}, {12, 9}},
      {{512, 384}, big, 1, false, {0, 0, 1280, 960}, {1278, 958}},
      {{700, 300}, big, 0, false, {30, 0, 640, 480}, {638, 478}},
      {{512, 384}, {0, 0}, 0, false, {256, 192, 0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    // The second and third sizes are the picture's own and its size on the device drawn on; they
    // are equal in the table. The check after the loop tells them apart: 100 + 2 * 200 gives a
    // width of 500.
    const PREVIEW_DRAWING d = PreviewDrawing(c.client, c.picture, c.picture, c.step, c.fit);
    EXPECT_EQ(d.target, c.target) << c.step << " " << c.picture.width() << " fit " << c.fit;
    EXPECT_EQ(d.scroll, c.scroll) << c.step << " " << c.picture.width() << " fit " << c.fit;
  }
  // Above step 0 the growth is the picture's size on the device drawn on.
  EXPECT_EQ(PreviewDrawing({512, 384}, small, {200, 100}, 2, false).target.size(), QSize(500, 250));
}

// Gives each test a fresh window and a 640 x 480 JPEG on disk. The window starts without the
// picture: a test that needs it calls LoadPicture itself.
class SnapshotPreviewTest : public testing::Test {
protected:
  void SetUp() override {
    CLanTable::Global().Load("LanTable-en.xml");
    Skin::SetFolder(VZ_SKIN_DIR);
    file = dir.filePath("snap/cam_01.jpg");
    // Saving an image does not create missing folders, so this one has to come first.
    QDir().mkpath(dir.filePath("snap"));
    picture = Snapshot(640, 480);
    // The file is compressed a second time, so what the window loads differs slightly from the
    // picture kept for comparison.
    ASSERT_TRUE(picture.save(file, "JPEG", 90));
    preview = new CPreview;
    preview->setWindowTitle(file);
    // Smaller than the picture in both directions, so that there is something to scroll at natural
    // size.
    preview->resize(532, 434);
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
  }
  void TearDown() override {
    // The hook is static and would outlive the test, while the lambda put there by the printing
    // test refers to that test's local variables.
    CPreShowView::s_askPrinter = nullptr;
    // Null when the window has already deleted itself on closing, and then deleting does nothing.
    delete preview.data();
  }
  CPreShowView& View() { return *preview->View(); }
  // Goes through the button in the tool bar, so the wiring from button to action is tested too. A
  // failed ASSERT here leaves only this helper, not the test that called it.
  void Click(unsigned command) {
    QWidget* button = preview->ToolBar()->widgetForAction(preview->Action(command));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Takes the viewport alone, without tool bar or scroll bars, so its coordinates are those the
  // picture is drawn in.
  QImage Shown() { return View().viewport()->grab().toImage(); }

  QTemporaryDir dir;
  QString file;
  QImage picture;
  // A guarded pointer, because a double click makes the window delete itself during a test.
  QPointer<CPreview> preview;
};

TEST_F(SnapshotPreviewTest, TheSnapshotIsShownFittedZoomedScrolledAndClosedByADoubleClick) {
  ASSERT_EQ(preview->LoadPicture(file), 1);
  EXPECT_EQ(View().Picture().Width(), 640);
  const QSize room = View().viewport()->size();
  // The scrolling checks below need a viewport narrower than the picture.
  ASSERT_LT(room.width(), 640);
  EXPECT_EQ(View().Origin(), QPoint(0, 0)) << "too big to centre: drawn from the corner";
  EXPECT_EQ(View().ScrollSize(), QSize(638, 478));
  // The bar's range is the scroll size less the visible width, so the furthest position brings the
  // right end of the scroll size to the window's edge.
  EXPECT_EQ(View().horizontalScrollBar()->maximum(), 638 - room.width());
  EXPECT_TRUE(Near(Shown().pixelColor(120, 100), picture.pixelColor(120, 100)));
  EXPECT_TRUE(preview->grab().save(QDir::current().absoluteFilePath("snapshot_preview.png")));
  // The second call sits in the failure message, which is evaluated only when the check fails.
  EXPECT_TRUE(look::Faults(preview, preview->screen()->geometry()).isEmpty())
      << look::Faults(preview, preview->screen()->geometry()).join("\n").toStdString();

  // Scrolling moves the picture under the window.
  View().horizontalScrollBar()->setValue(100);
  View().verticalScrollBar()->setValue(50);
  // Lets pending scroll and paint events run before the pixels are read.
  QCoreApplication::processEvents();
  // With the bars at 100 and 50, viewport point (20, 50) shows picture point (120, 100), the same
  // spot compared before scrolling.
  EXPECT_TRUE(Near(Shown().pixelColor(20, 50), picture.pixelColor(120, 100)));

  // Fit stretches the whole picture over the window and disables the zoom buttons.
  Click(CPreShowView::kZoomIn);
  // The zoom is moved off 0 first, so that switching fit off can be seen to bring the old step
  // back.
  ASSERT_EQ(View().ZoomStep(), 1);
  Click(CPreShowView::kFit);
  QCoreApplication::processEvents(); // the scroll bars go
  EXPECT_TRUE(View().IsFit());
  EXPECT_TRUE(preview->Action(CPreShowView::kFit)->isChecked());
  EXPECT_FALSE(preview->Action(CPreShowView::kZoomIn)->isEnabled());
  EXPECT_FALSE(preview->Action(CPreShowView::kZoomOut)->isEnabled());
  EXPECT_EQ(View().ScrollSize(), QSize(0, 0));
  // Measured again, since the viewport grows when the scroll bars go, and the fitted picture is
  // stretched to this larger size.
  const QSize whole = View().viewport()->size();
  EXPECT_EQ(View().horizontalScrollBar()->isVisible(), false);
  const QImage fitted = Shown();
  for (QPoint at : {QPoint(whole.width() / 2, whole.height() / 2), QPoint(5, whole.height() - 5),
                    QPoint(whole.width() - 30, 30)})
    EXPECT_TRUE(Near(fitted.pixelColor(at), picture.scaled(whole).pixelColor(at))) << at.x();
  EXPECT_TRUE(preview->grab().save(QDir::current().absoluteFilePath("snapshot_preview_fit.png")));
  Click(CPreShowView::kFit);
  EXPECT_FALSE(View().IsFit());
  EXPECT_EQ(View().ZoomStep(), 1) << "fit off restores the step";
  // Step 1 doubles the picture to 1280 x 960, and the scroll size is 2 less each way.
  EXPECT_EQ(View().ScrollSize(), QSize(1278, 958));

  // Zoom steps stop at 50 and -50.
  for (int i = 0; i < 60; ++i)
    preview->Action(CPreShowView::kZoomIn)->trigger();
  // Sixty steps up from 1 would reach 61 without the limit.
  EXPECT_EQ(View().ZoomStep(), 50);
  for (int i = 0; i < 120; ++i)
    preview->Action(CPreShowView::kZoomOut)->trigger();
  // From 50, 120 steps down would end at -70 without the limit.
  EXPECT_EQ(View().ZoomStep(), -50);
  EXPECT_EQ(View().ScrollSize(), QSize(640 / 51, 480 / 51));
  Click(CPreShowView::kZoomIn);
  // One step in takes effect at once, so the presses beyond the limit were not counted up.
  EXPECT_EQ(View().ZoomStep(), -49);

  // A file that does not load leaves the view empty.
  ASSERT_TRUE(QFile(dir.filePath("snap/broken.jpg")).open(QIODevice::WriteOnly));
  // The first file exists but is empty, the second does not exist. Either way the result is 0 and
  // the picture shown before is dropped, not kept.
  EXPECT_EQ(preview->LoadPicture(dir.filePath("snap/broken.jpg")), 0);
  EXPECT_EQ(preview->LoadPicture(dir.filePath("snap/missing.jpg")), 0);
  EXPECT_EQ(View().ScrollSize(), QSize(0, 0));

  // A single press does nothing; a double click closes the window.
  ASSERT_EQ(preview->LoadPicture(file), 1);
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_TRUE(preview->isVisible());
  QTest::mouseDClick(View().viewport(), Qt::LeftButton, {}, QPoint(40, 40));
  // The guarded pointer turns null once the window is destroyed. View() goes through that pointer
  // and must not be called after this.
  EXPECT_TRUE(WaitUntil([&] { return preview.isNull(); }, 10000)) << "closed and deleted";
}

TEST_F(SnapshotPreviewTest, AJpegSnapshotPrintsAtThePrintersScale) {
  ASSERT_EQ(preview->LoadPicture(file), 1);
  const QString pdf = dir.filePath("page.pdf");
  QRect paint;
  // Takes the place of the question for a printer: it sets the printer up and returns true to go
  // ahead.
  CPreShowView::s_askPrinter = [&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(600);
    // Kept in the same 600 dpi pixels the page is drawn in, since the expected place of the
    // picture is worked out from this corner.
    paint = printer.pageLayout().paintRectPixels(600);
    return true;
  };
  Click(CPreShowView::kPrint);
  // Nothing waits here, so the PDF has to be complete by the time the click returns.
  ASSERT_TRUE(QFileInfo(pdf).size() > 0);

  // The page as a person sees it, at 150 dots per inch: a quarter of the printer's pixels.
  QProcess pdftoppm;
  // With -singlefile the output is page.png, without a page number in its name.
  pdftoppm.start("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf, dir.filePath("page")});
  ASSERT_TRUE(pdftoppm.waitForFinished(60000)) << "pdftoppm (poppler-utils) must be installed";
  ASSERT_EQ(pdftoppm.exitCode(), 0) << pdftoppm.readAllStandardError().toStdString();
  const QImage page(dir.filePath("page.png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_TRUE(page.save(QDir::current().absoluteFilePath("snapshot_print_page.png")));
  // 600 over 96 dots per inch is 6.25, cut to 6: 640 x 480 becomes 3840 x 2880 at 600 dpi.
  const QRect expected((paint.left() + 100) / 4, (paint.top() + 100) / 4, 3840 / 4, 2880 / 4);
  // The picture is expected 100 printer pixels in from the paint area's corner, and at a quarter
  // of the scale it measures 960 x 720. The ink box covers the whole page, so any other dark mark
  // would widen it and fail the check. The few pixels of tolerance take up rounding and soft
  // edges.
  const QRect ink = InkBox(page);
  EXPECT_LE(std::abs(ink.left() - expected.left()), 2) << ink.left() << " " << expected.left();
  EXPECT_LE(std::abs(ink.top() - expected.top()), 2);
  EXPECT_LE(std::abs(ink.width() - expected.width()), 3) << ink.width();
  EXPECT_LE(std::abs(ink.height() - expected.height()), 3) << ink.height();
  const QPoint middle = expected.center();
  // Taking away the top left corner turns the page position into one inside the picture.
  EXPECT_TRUE(Near(page.pixelColor(middle),
                   picture.scaled(expected.size()).pixelColor(middle - expected.topLeft())));

  // Other picture formats print as well; a file gone prints nothing.
  for (const char* format : {"PNG", "BMP"}) {
    const QString other = dir.filePath(QString("snap/other.%1").arg(format));
    ASSERT_TRUE(picture.save(other, format));
    ASSERT_EQ(preview->LoadPicture(other), 1);
    // This printer is handed straight to the view, so the question is not asked here.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QString("%1.pdf").arg(format)));
    EXPECT_TRUE(View().PrintPicture(printer)) << format;
    EXPECT_GT(QFileInfo(dir.filePath(QString("%1.pdf").arg(format))).size(), 0) << format;
  }
  QFile::remove(file);
  preview->LoadPicture(file);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("gone.pdf"));
  // With its file deleted, the reloaded picture is empty; printing must report failure before any
  // output file is created.
  EXPECT_FALSE(View().PrintPicture(printer));
  EXPECT_FALSE(QFile::exists(dir.filePath("gone.pdf")));

  // A cancelled question prints nothing.
  QFile::remove(pdf);
  CPreShowView::s_askPrinter = [](QPrinter&, QWidget*) { return false; };
  Click(CPreShowView::kPrint);
  EXPECT_FALSE(QFile::exists(pdf));
}

// The fit button must not read as "close": no crossed box, but four arrows out to the corners
// around an empty middle. Its picture, eight times its size, is snapshot_fit_icon.png.
TEST_F(SnapshotPreviewTest, TheFitButtonShowsArrowsToTheCornersNotACross) {
  const QImage icon = preview->Action(CPreShowView::kFit)->icon().pixmap(QSize(16, 15)).toImage();
  ASSERT_EQ(icon.size(), QSize(16, 15));
  EXPECT_TRUE(
      icon.scaled(icon.size() * 8).save(QDir::current().absoluteFilePath("snapshot_fit_icon.png")));
  // Judges by opacity alone, whatever the colour; pixels of alpha 60 or less, such as faint
  // smoothing, count as empty.
  const auto inked = [&](QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (qAlpha(icon.pixel(x, y)) > 60)
          return true;
    return false;
  };
  struct Case {
    const char* where;
    QRect area;
    bool ink;
  };
  // In a 16 x 15 icon the last three columns start at 13 and the last three rows at 12. The
  // diagonals of a cross would ink the middle area, and the frame of a box the middles of the
  // edges.
  const Case cases[] = {
      {"middle", {6, 6, 4, 3}, false},
      {"top edge's middle", {7, 0, 2, 3}, false},
      {"bottom edge's middle", {7, 12, 2, 3}, false},
      {"left edge's middle", {0, 6, 3, 3}, false},
      {"right edge's middle", {13, 6, 3, 3}, false},
      {"top left", {0, 0, 3, 3}, true},
      {"top right", {13, 0, 3, 3}, true},
      {"bottom left", {0, 12, 3, 3}, true},
      {"bottom right", {13, 12, 3, 3}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inked(c.area), c.ink) << c.where;
}

TEST(AutoPreviewDlg, AShellThatAnswersTheSplitModeAndDoesNothingElse) {
  CLanTable::Global().Load("LanTable-en.xml");
  CAutoPreviewDlg dialog;
  dialog.show();
  EXPECT_EQ(dialog.WindowCount(), 4);
  // SendMessage returns what the handler answered: 1 says the message was taken and is not the
  // number of windows asked for.
  EXPECT_EQ(SendMessage(dialog.GetSafeHwnd(), WM_SET_SPLIT_MODE, 9, 0), 1);
  // The neighbouring message number serves as one the dialog does not know, which has to give 0.
  EXPECT_EQ(SendMessage(dialog.GetSafeHwnd(), WM_SET_SPLIT_MODE + 1, 0, 0), 0);
  QTest::mouseClick(dialog.Button(), Qt::LeftButton);
  // A press of the button must not close the dialog, and the tree stays empty after it.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.Tree()->topLevelItemCount(), 0);
  EXPECT_TRUE(look::Faults(&dialog, dialog.screen()->geometry()).isEmpty())
      << look::Faults(&dialog, dialog.screen()->geometry()).join("\n").toStdString();
  EXPECT_TRUE(dialog.grab().save(QDir::current().absoluteFilePath("auto_preview.png")));
}
