#pragma once
// The four map video windows of the main frame: which object (by GUID) each shows. The main frame
// answers CMainFrame::FindMapVideoWnd and CMainFrame::CloseMapVideoWnd from it.

#include "platform/WinTypes.h"

#include <QString>

#include <array>

class TMapVideoWnds {
public:
  static constexpr int kCount = 4;

  // Records that window index (0..3) shows the object; false for another index.
  bool Show(int index, const QString& guid);
  // 1 and the window index when a window shows the object of the GUID, else 0.
  BOOL FindMapVideoWnd(const QString& guid, int* index) const;
  // Closes window 0..3; other indexes do nothing.
  void CloseMapVideoWnd(int index);
  QString Shown(int index) const;

private:
  std::array<QString, kCount> m_guids;
};
