#pragma once
// How the sortable list orders two cell texts of a column, ascending (negative, zero, positive):
//   column 3              IPv4 addresses: four dot-separated decimal parts, each modulo 256
//   a is digits only      both as decimal integers (an empty a counts)
//   a is "dd/mm/yyyy"     both as dates: year, then month, then day
//   otherwise             the locale's ordinary, case-sensitive text order
// The kind is decided by the first text, so a descending sort, which compares b with a, decides
// it by b.

#include <QString>

#include <cstdint>

inline constexpr int kIpAddressColumn = 3;

int CompareListCells(int column, const QString& a, const QString& b);
std::uint32_t ListCellIpNumber(const QString& text);
