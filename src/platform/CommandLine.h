#pragma once
// The program's command line: which options it knows, the text "--help" prints, and the check
// that runs before any window, so that "--help" and a mistyped option never wait for a display.
// Arguments with a single dash are the toolkit's own ("-platform offscreen") and pass through.

#include <QString>
#include <QStringList>

struct CommandLineCheck {
  enum Outcome { Run, Help, Refused };
  Outcome outcome = Run;
  QString problem; // why it was refused, naming the argument
};

// The arguments without the program path.
CommandLineCheck CheckCommandLine(const QStringList& arguments);
// The options and what each does, one a line.
QString CommandLineHelp();
