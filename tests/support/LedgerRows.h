#pragma once
// The recorder's rows of the recording ledger, read back from the log as the recorder writes them:
//   start        "<started> <device>:<file>"
//   alarm start  "<alarm started> <device>( <host>_<port>):<file>"
//   stop         "<stopped> <device>:<file> (<cause>)" or "<stopped> <device>(
//   <host>_<port>):<file> (<cause>)" alarm stop   "<alarm ended> <device>( <host>_<port>):<file>
//   (<cause>)"
// A detail too long for the log gives way in its front: the file's name after its last slash and
// the "(cause)" stay, an ellipsis stands for what went.

#include <QString>
#include <QStringList>

#include <optional>

struct LedgerRow {
  bool start = false; // else a stop
  bool alarm = false;
  QString device; // as far as the row kept it
  QString host;   // the form with the host and port; empty in the other
  int port = 0;
  QString file;  // the path; a cut row has an ellipsis where its folders gave way; empty for none
  QString cause; // a stop's, without its brackets; empty when it gives none
};

// An operation's text in every language's table.
QStringList OperationTextsOf(int code);
// A language text in every language.
QStringList LanTextsOf(int code);

// The row, when the detail is a start or stop of a record file, in any language of the tables.
std::optional<LedgerRow> ParseLedgerRow(const QString& detail);
// Whether the row's file is the path (a cut row: its kept front and name match).
bool LedgerRowNames(const LedgerRow& row, const QString& path);
