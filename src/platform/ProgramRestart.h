#pragma once
// Starting the program anew (a password or language change): the new program is started while
// this one still runs and holds the program folder, so it is told to wait for this one to end
// ("--wait-pid" and this process's id) before it claims the folder.

#include <QString>
#include <QStringList>

inline constexpr char kWaitPidOption[] = "--wait-pid";

// The arguments (without the program path) of the new program: these, less an earlier wait, and
// the wait for process pid.
QStringList RestartArguments(const QStringList& arguments, qint64 pid);
// The process id that the arguments tell the program to wait for; 0 when none.
qint64 WaitPidArgument(const QStringList& arguments);
// Starts the program again with this process's arguments; false when it could not be started.
bool StartProgramAgain();
