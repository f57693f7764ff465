#pragma once
// Splits an object's GUID text ("64_12", "2_12_57") into its parts. It splits whatever it is given;
// ParseObjectGuid (DeviceIdentity.h) is the strict reading.

#include <QByteArray>

class URID {
public:
  URID() = default;
  URID(const URID&) = default;
  URID& operator=(const URID&) = default;
  virtual ~URID() = default;

  // The text before the first underscore is the first part (the whole text when there is none),
  // the text up to the second underscore or the end the second, the rest the third. False, and
  // nothing changed, only for a null text.
  bool Parse(const char* text);
  bool Parse(const QByteArray& text);

  const QByteArray& GetWhole() const { return m_whole; }
  const QByteArray& GetFirst() const { return m_first; }
  const QByteArray& GetSecond() const { return m_second; }
  const QByteArray& GetThird() const { return m_third; }
  bool IsParsed() const { return m_parsed; }

  friend bool operator==(const URID& a, const URID& b) { return a.m_whole == b.m_whole; }
  friend bool operator<(const URID& a, const URID& b) { return a.m_whole < b.m_whole; }

private:
  QByteArray m_first;
  QByteArray m_second;
  QByteArray m_third;
  QByteArray m_whole;
  bool m_parsed = false;
};
