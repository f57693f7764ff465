#pragma once
// The record search's decisions, apart from the walk: which device folders and which files of
// them a request takes. Device folders are named "<device name>(<host>)", the host a dotted
// address or "<address>_<port>"; record files end in "CH<channel>_<h>_<m>_<s>.avi" (17
// characters), with an optional prefix and "_" before it.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string_view>

inline constexpr std::int64_t kMinRecordFileBytes = 0x80800; // a file must be longer

// mode 0: the name before the last "(" against the text; mode 1: the host between the last "("
// and the next ")" against the text or its part before "_"; other modes or no text: the folder
// has the host form. Letter case is ignored; exact asks for equality, else containment.
bool DeviceFolderMatches(const QString& folder, int mode, const QString& text, bool exact);

// Whether the name is a record file of the channel sought (0: any); prefix receives the part
// before the channel part and its "_". The extension must be "avi" in lower case.
bool RecordFileMatches(std::string_view name, int channel, std::string_view* prefix);

// A disk entry of a request is searched when it names a folder by an absolute path.
bool IsSearchableDisk(const QString& entry);

// The request's sub-folder is one folder name (or none): no separators, no "." or "..".
bool IsPlainSubFolder(const QString& name);

// A date written "<year>_<month>_<day>"; false for anything else.
bool ReadFolderDate(const QString& text, QDate* date);
// Whether the date lies between the two, both included, by year, month and day.
bool IsDateBetween(const QDate& date, const QDate& first, const QDate& last);

// This system's own recordings lie below their device folder as "<YYYY_MM_DD>/P_<NN>/<HH_MM_SS>"
// with the record extension, a later file of the same second carrying "_<n>" before it. Reads the
// start (local time) and the channel; false for any other name.
bool ReadRecordingName(const QString& day, const QString& channelFolder, const QString& file,
                       QDateTime* start, int* channel);
