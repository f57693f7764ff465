#pragma once
// A tool bar read from a tool-bar description, kept for the images of its buttons.

#include "platform/WinTypes.h"
#include "widgets_aux/NumberedResources.h"

#include <QImage>
#include <QToolBar>

class CBitmapMenuToolBar : public QToolBar {
  Q_OBJECT

public:
  explicit CBitmapMenuToolBar(QWidget* parent = nullptr);

  // Reads the description and the bitmap of the same name; FALSE when either is missing.
  BOOL LoadToolBar(UINT id) { return LoadToolBar(ResourceName(id)); }
  BOOL LoadToolBar(const QString& name);

  QSize ImageSize() const { return QSize(m_imageWidth, m_imageHeight); }
  const QImage& Bitmap() const { return m_bitmap; }
  const QList<WORD>& Commands() const { return m_commands; }
  // The image of the command among the buttons (separators take none), -1 when absent.
  static int ImageIndexOf(const ToolbarTemplate& toolbar, WORD command);

private:
  int m_imageWidth = 0;
  int m_imageHeight = 0;
  QImage m_bitmap;
  QList<WORD> m_commands;
};
