#pragma once
// Base64 of RFC 4648 (A-Z, a-z, 0-9, '+', '/', '=' fill), for the Basic authorization of the
// camera commands and of the HTTP service.
//
// Decoding is strict, since its input comes from the network: the text must be whole groups of
// four alphabet characters with at most two '=' at its end; anything else fails and yields
// nothing.

#include <QByteArray>
#include <QByteArrayView>

QByteArray Base64Encode(QByteArrayView data);
// Writes the text and a terminating NUL into out, which holds Base64EncodedSize(length) bytes.
void Base64Encode(const char* data, int length, char* out);
inline constexpr int Base64EncodedSize(int length) { return 4 * ((length + 2) / 3) + 1; }

// False (and out left empty) for a text that is not Base64.
bool Base64Decode(QByteArrayView text, QByteArray* out);
// Decodes the first length characters of text into out, which holds Base64DecodedSize(length)
// bytes, and terminates it with a NUL. Returns the number of bytes decoded, or -1 with out set to
// the empty text when the text is not Base64.
int Base64Decode(int length, char* out, const char* text);
inline constexpr int Base64DecodedSize(int length) { return 3 * ((length + 3) / 4) + 1; }
