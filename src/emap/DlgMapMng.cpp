#include "emap/DlgMapMng.h"

#include "foundation/LanTable.h"

CDlgMapMng::CDlgMapMng(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("CDlgMapMng"));
  setWindowTitle(GetLanText(11197));
  resize(960, 640);
}

CDlgMapMng::~CDlgMapMng() { DetachMessages(); }

LRESULT CDlgMapMng::WindowProc(UINT message, WPARAM, LPARAM) {
  if (message == WM_EMAP_INIT)
    LoadMapTree();
  return 0;
}

void CDlgMapMng::LoadMapTree() { m_loaded = true; }
