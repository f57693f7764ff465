/*
 * Builds a window that puts a toolbar over one picture view and keeps the two in step. A button
 * press goes straight to the view's OnCommand; when the view emits CommandStateChanged,
 * UpdateCommandState reads the view's state back into the buttons. Buttons are found again by the
 * command number stored in their actions, so the constructor has to fill the toolbar before it
 * makes the first update.
 */
#include "liveview/Preview.h"

#include "foundation/LanTable.h"
#include "liveview/PreShowView.h"
#include "widgets/SkinPalette.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>

namespace {

constexpr int kFitText = 13200, kZoomOutText = 13201, kZoomInText = 13202, kPrintText = 13203;

// The toolbar's 16 by 15 images, drawn in the text colour of the skin.
QIcon ButtonIcon(unsigned command) {
  QPixmap image(16, 15);
  // A new pixmap starts with undefined pixels, so it is cleared before anything is drawn.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(SkinPalette::Text), 1.4));
  switch (command) {
  case CPreShowView::kFit:
    // Four arrows out to the corners: the picture grows to the window. A crossed box would read
    // as "close".
    for (const QPointF corner :
         {QPointF(1.5, 1.5), QPointF(14.5, 1.5), QPointF(1.5, 13.5), QPointF(14.5, 13.5)}) {
      // The signs point from the corner to the middle: (14.5, 1.5) gives (-1, 1), so its strokes
      // end at (10.5, 1.5), (14.5, 5.5) and (10.5, 5.5).
      const QPointF inward(corner.x() < 8 ? 1 : -1, corner.y() < 7 ? 1 : -1);
      p.drawLine(corner, corner + QPointF(4 * inward.x(), 0));
      p.drawLine(corner, corner + QPointF(0, 4 * inward.y()));
      p.drawLine(corner, corner + 4 * inward);
    }
    break;
  case CPreShowView::kZoomOut:
  case CPreShowView::kZoomIn:
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14));
    p.drawLine(QPointF(4, 6), QPointF(8, 6));
    if (command == CPreShowView::kZoomIn)
      p.drawLine(QPointF(6, 4), QPointF(6, 8));
    break;
  default:
    p.drawRect(QRectF(4.5, 1.5, 7, 4));
    p.drawRect(QRectF(1.5, 5.5, 13, 6));
    p.drawRect(QRectF(4.5, 9.5, 7, 4));
    break;
  }
  return QIcon(image);
}

} // namespace

CPreview::CPreview(QWidget* parent) : QMainWindow(parent, Qt::Window) {
  setObjectName(QStringLiteral("CPreview"));
  // Closing the window deletes it, so it must be created with new, and a plain pointer to it must
  // not be used after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  m_view = new CPreShowView(this);
  m_view->setProperty("ctrlId", kViewId);
  setCentralWidget(m_view);
  m_toolBar = new QToolBar(this);
  m_toolBar->setObjectName(QString::number(kToolbarId));
  m_toolBar->setIconSize(QSize(16, 15));
  m_toolBar->setMovable(false);
  m_toolBar->setStyleSheet(QStringLiteral("QToolBar { background: %1; border: none; }")
                               .arg(QColor(SkinPalette::WindowDeep).name()));
  const struct {
    unsigned command;
    int text;
  } buttons[] = {
      {CPreShowView::kFit, kFitText},       {0, 0}, {CPreShowView::kZoomOut, kZoomOutText},
      {CPreShowView::kZoomIn, kZoomInText}, {0, 0}, {CPreShowView::kPrint, kPrintText}};
  for (const auto& b : buttons) {
    // Command 0 marks a row of the table as a separator.
    if (!b.command) {
      m_toolBar->addSeparator();
      continue;
    }
    QAction* action = m_toolBar->addAction(ButtonIcon(b.command), GetLanText(b.text));
    action->setData(b.command);
    action->setCheckable(b.command == CPreShowView::kFit);
    connect(action, &QAction::triggered, m_view,
            [this, command = b.command] { m_view->OnCommand(command); });
  }
  addToolBar(Qt::TopToolBarArea, m_toolBar);
  connect(m_view, &CPreShowView::CommandStateChanged, this, &CPreview::UpdateCommandState);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(SkinPalette::Window));
  setPalette(colours);
  setAutoFillBackground(true);
  UpdateCommandState();
}

QAction* CPreview::Action(unsigned command) const {
  // A separator carries no data, which reads as 0; without the separator test a search for command
  // 0 would return one.
  for (QAction* action : m_toolBar->actions())
    if (action->data().toUInt() == command && !action->isSeparator())
      return action;
  return nullptr;
}

int CPreview::LoadPicture(const QString& file) {
  if (!m_view)
    return 0;
  return m_view->LoadPicture(file) ? 1 : 0;
}

// Setting a button's state does not emit triggered, so no command goes back to the view. The
// results of Action are used without a null check: the constructor's table must keep the fit and
// both zoom commands.
void CPreview::UpdateCommandState() {
  for (unsigned command : {CPreShowView::kZoomIn, CPreShowView::kZoomOut})
    Action(command)->setEnabled(m_view->IsCommandEnabled(command));
  Action(CPreShowView::kFit)->setChecked(m_view->IsFit());
}
