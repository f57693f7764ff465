#pragma once
// The one rule for every name a person types: users, devices, areas, groups, maps, channels and
// plans. A name must show what it holds, two names that look alike are one name, and a length is
// what a person sees.

#include <QString>
#include <QStringList>

// Whether the name holds what shows nothing or steers the text around it, so that it could look
// like another name, judged by the characters' Unicode properties: every White_Space character
// but the plain space, every Default_Ignorable_Code_Point (control and format characters,
// fillers, variation selectors), unpaired surrogates, private and unassigned code points, the
// blank letters and symbols (U+2800, U+3164, U+115F, U+1160, U+FFA0), blanks at either end, and a
// name of combining marks alone. Letters of every script pass.
bool HasInvisibleChars(const QString& name);

// What two names are compared by: without the characters HasInvisibleChars finds, after
// compatibility normalisation (NFKC), Unicode case folding and runs of blanks taken as one, so
// that look-alikes such as the Kelvin sign for "K", a doubled space or a hidden joiner collide.
QString NameKey(const QString& name);
bool SameName(const QString& a, const QString& b);
// Whether one of the names is the same name.
bool HasSameName(const QStringList& names, const QString& name);

// The characters a person sees: grapheme clusters, so that an emoji or a letter with its marks
// counts once.
int VisibleLength(const QString& name);

// The UTF-16 units a name's edit takes for a name of maxVisible characters as a person sees them:
// an emoji or a letter with marks takes several, and the refusal, not the edit, meets a long name.
constexpr int NameEditLength(int maxVisible) { return maxVisible * 4 + 8; }

enum class NameFault { None, Illegal, Invisible, TooLong };
// The first fault of a typed name's characters and length (HasIllegalChars, HasInvisibleChars,
// more than maxVisible by VisibleLength). An empty name is each window's own case.
NameFault JudgeTypedName(const QString& name, int maxVisible);

// The refusal of a name with invisible characters, for every name but a user's.
inline constexpr int kInvisibleCharsText = 14101;
