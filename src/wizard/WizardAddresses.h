#pragma once
// Address helpers of the wizard's search: the subnet test, the dotted-address parser and the ping
// of a found device, and the addresses handed out to devices moved into the PC's subnet
// (CWizardHostNumbers).

#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Whether ip shares its first three parts ("192.", "168.", "1.", compared as texts) with one of
// the local addresses, or is a loopback address: this computer reaches those as itself.
BOOL IsInLocalSubnet(const QString& ip, const QStringList& localAddresses);
// a.b.c.d as a * 2^24 + b * 2^16 + c * 2^8 + d, each part taken modulo 256; missing parts are 0.
std::uint32_t ParseIPv4Text(const QString& text);
// TRUE when the host at the address (network order) answers one echo within 3 seconds.
BOOL PingHost(std::uint32_t address);
