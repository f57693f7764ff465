#pragma once
// The refusals of the file-server and HTTP-server pages, apart from their widgets.

#include <QString>

// Text 11760: a home folder that would let the HTTP service serve the program folder.
inline constexpr int kHomeHoldsProgramText = 11760;

// The text that refuses the file page's values, or 0: a ticked box with no port (10910), then a
// port whose leading number is not 1-65535 (10062).
int FileServerRefusal(bool enabled, const QString& portText);
// The text that refuses the HTTP page's values, or 0: no home folder (11141), a port outside
// 1-65535 (10062), a home folder that is the root or holds the program folder.
int HttpServerRefusal(const QString& home, int port, const QString& programDir);
