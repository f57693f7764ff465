#include "emap/DlgMapMng.h"

CDlgMapMng::CDlgMapMng(QWidget* parent) : QDialog(parent) {}

CDlgMapMng::~CDlgMapMng() { DetachMessages(); }

LRESULT CDlgMapMng::WindowProc(UINT message, WPARAM, LPARAM) {
  if (message == WM_EMAP_INIT)
    LoadMapTree();
  return 0;
}

void CDlgMapMng::LoadMapTree() { m_loaded = true; }
