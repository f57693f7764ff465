/*
 * Fills a tool bar from a numbered template and its bitmap, and keeps the command list beside the
 * bitmap so that a command can be matched to its image.
 */
#include "widgets_aux/BitmapMenuToolBar.h"

#include <QAction>

CBitmapMenuToolBar::CBitmapMenuToolBar(QWidget* parent) : QToolBar(parent) {}

int CBitmapMenuToolBar::ImageIndexOf(const ToolbarTemplate& toolbar, WORD command) {
  int image = 0;
  for (WORD c : toolbar.commands) {
    // Command 0 is a separator and has no image: for the commands 10, 0, 20 the index of 20 is 1.
    if (c == 0)
      continue;
    if (c == command)
      return image;
    ++image;
  }
  return -1;
}

BOOL CBitmapMenuToolBar::LoadToolBar(const QString& name) {
  const std::optional<ToolbarTemplate> toolbar = FindToolbarTemplate(name);
  if (!toolbar)
    return FALSE;
  bool numbered = false;
  const UINT id = name.toUInt(&numbered);
  const QImage bitmap = numbered ? LoadImageResource(ResourceKind::Bitmap, id) : QImage();
  if (bitmap.isNull())
    return FALSE;
  // The old buttons go only once both template and bitmap are found, so a failed load leaves the
  // bar unchanged.
  clear();
  for (WORD command : toolbar->commands) {
    if (command == 0)
      addSeparator();
    else
      addAction(QString::number(command))->setData(command);
  }
  setIconSize(QSize(toolbar->width, toolbar->height));
  setMinimumSize(toolbar->width + 7, toolbar->height + 7);
  m_imageWidth = toolbar->width;
  m_imageHeight = toolbar->height;
  m_commands = toolbar->commands;
  m_bitmap = bitmap;
  return TRUE;
}
