#pragma once
// Which frames a recording holds, read back by the frame marks the simulator draws into them,
// and the record files below a folder.

#include "TestPattern.h"
#include "adapters/RecordFile.h"
#include "support/FilesBelow.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct Mark {
  int channel;
  std::uint32_t frame;
};

// The frame marks of a recording, in file order.
inline std::vector<Mark> MarksOf(const QString& file) {
  std::vector<Mark> marks;
  RecordFileReader reader;
  QString error;
  if (!reader.Open(file, &error))
    return marks;
  QByteArray payload;
  bool key = false;
  while (reader.Next(&payload, &key, &error)) {
    Mark m{};
    if (ReadFrameMark(payload, &m.channel, &m.frame))
      marks.push_back(m);
  }
  return marks;
}

// The record files below a folder, oldest first (their names are their start times).
inline QStringList RecordFilesBelow(const QString& folder) { return FilesBelow(folder, "*.asf"); }
