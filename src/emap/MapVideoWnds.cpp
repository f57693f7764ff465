#include "emap/MapVideoWnds.h"

bool TMapVideoWnds::Show(int index, const QString& guid) {
  if (index < 0 || index >= kCount)
    return false;
  m_guids[size_t(index)] = guid;
  return true;
}

BOOL TMapVideoWnds::FindMapVideoWnd(const QString& guid, int* index) const {
  for (int i = 0; i < kCount; ++i)
    if (!guid.isEmpty() && m_guids[size_t(i)] == guid) {
      if (index)
        *index = i;
      return TRUE;
    }
  return FALSE;
}

void TMapVideoWnds::CloseMapVideoWnd(int index) {
  if (index >= 0 && index < kCount)
    m_guids[size_t(index)].clear();
}

QString TMapVideoWnds::Shown(int index) const {
  return index >= 0 && index < kCount ? m_guids[size_t(index)] : QString();
}
