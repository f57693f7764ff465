#pragma once
// The e-map management dialog. So far it holds what the start-up uses: it loads its map tree when
// the main frame posts WM_EMAP_INIT. It is a window of its own in the dialog frame, which the map
// tab shows and its caption closes.

#include "platform/WindowMessages.h"
#include "widgets/FramedDialog.h"

// Posted by the main frame's creation to the map dialog: wParam 0, lParam 0.
inline constexpr UINT WM_EMAP_INIT = 2036;

class CDlgMapMng : public CFramedDialog, public MessageTarget {
  Q_OBJECT

public:
  static constexpr int IDD = 155;

  explicit CDlgMapMng(QWidget* parent = nullptr);
  ~CDlgMapMng() override;

  bool IsMapTreeLoaded() const { return m_loaded; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  virtual void LoadMapTree();

private:
  bool m_loaded = false;
};
