#pragma once
// The program's command line: which options it knows, the text "--help" prints, and the check
// that runs before any window, so that "--help" and a mistyped option never wait for a display.
// The toolkit's own single-dash options ("-platform offscreen") pass through; any other word is
// refused, as is an option whose value is empty.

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
