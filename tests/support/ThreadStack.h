#pragma once
// The stack of another thread of this process, taken at once: a signal has the thread record its
// own return addresses, which addr2line names afterwards. A debugger that attaches takes seconds
// on a loaded machine, by which time a thread that waited has moved on.
#include <QString>

#include <sys/types.h>

// "#n function at file:line", innermost first; empty when the thread took no signal within a
// second (a wait no signal breaks, such as a disk read).
QString ThreadStackNow(pid_t thread);
