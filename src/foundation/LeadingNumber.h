#pragma once
// Reading a number by its leading digits, the way the C runtime's atoi does: leading blanks are
// skipped, one sign is taken, and the digits up to the first other character make the value
// ("12ab" is 12, "x" and "" are 0). A value beyond the range of int is clamped to it.

#include <QStringView>

int LeadingDecimal(QStringView text);
