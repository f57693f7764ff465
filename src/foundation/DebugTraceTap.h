#pragma once
// A tap that sees every traced message as well, traced to standard error or not: tests watch the
// program with it. Set it before any thread traces; null takes it away.

#include <QString>

using DebugTraceTap = void (*)(const QString& message);
void SetDebugTraceTap(DebugTraceTap tap);
