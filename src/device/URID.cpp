/*
 * Cuts at the first two underscores only: "2_12_57_9" gives "2", "12" and "57_9".
 */
#include "device/URID.h"

bool URID::Parse(const char* text) {
  if (!text)
    return false;
  return Parse(QByteArray(text));
}

bool URID::Parse(const QByteArray& text) {
  m_parsed = true;
  m_whole = text;
  // Cleared first, since the early returns below would otherwise leave parts of an earlier parse.
  m_second.clear();
  m_third.clear();
  const qsizetype first = text.indexOf('_');
  if (first < 0) {
    m_first = text;
    return true;
  }
  m_first = text.left(first);
  const qsizetype second = text.indexOf('_', first + 1);
  if (second < 0) {
    m_second = text.mid(first + 1);
    return true;
  }
  m_second = text.mid(first + 1, second - first - 1);
  m_third = text.mid(second + 1);
  return true;
}
