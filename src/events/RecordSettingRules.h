#pragma once
// The rules of the recording settings that the settings pages share: the limits of the space
// kept free and of the file length, and the disk sizes as the disk lists show them.

#include <QString>

inline constexpr unsigned kMinReservedMegabytes = 10240;
inline constexpr unsigned kMinSwitchMinutes = 10;
inline constexpr unsigned kMaxSwitchMinutes = 60;

// The language text of the refusal of a space kept free (MB) and a file length (minutes), the
// space first; 0 when both are acceptable.
int RecordLimitsRefusal(unsigned reservedMegabytes, unsigned switchMinutes);

// A size as the disk lists show it: "%.2f GB" of bytes / 2^30, below 1 GB "%.2f M" of that
// value x 1024.
QString DiskSizeText(double bytes);
// The free space in MB that a shown size offers: its leading whole number times 1024 for a value
// in GB, the whole number itself for one in M.
qint64 MegabytesOfSizeText(const QString& text);
