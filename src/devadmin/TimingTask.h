#pragma once
// The IR-cut timing task's settings: "TaskConfig.xml" in the program folder, root "TimingTask"
// with one element "ircut" whose attributes are "enable", "starttime" and "stoptime" ("H:M").
// The file is never created: without it, its root or its element nothing is loaded or saved.
// The main frame owns the settings in memory and offers them to the timing-task dialog through
// the owner registered here.

#include <QString>
#include <QTime>

#include <functional>

inline constexpr char kTimingTaskFile[] = "TaskConfig.xml";

// The IR-cut timing task: enabled, and a window of the day (mode 2 inside, mode 3 outside).
struct IrcutTask {
  bool enabled = false;
  QTime start;
  QTime stop;
};

// 1 when the file has the "TimingTask" root, else 0. The task changes only when the element has
// both times, and then wholly.
int LoadTimingTaskFile(const QString& path, IrcutTask* task);
// Writes the three attributes and stores them in *task; 0, with *task untouched, when the file,
// its root or its element is missing or a time cannot be read.
int SaveTimingTaskFile(const QString& path, int enable, const QString& start,
                       const QString& stop, IrcutTask* task);

// The day window the dialog may save: 0, or the text that refuses it (the stop before the start,
// or both the same).
int TimingWindowRefusal(const QString& start, const QString& stop);

struct TIMING_TASK_OWNER {
  std::function<IrcutTask()> Current;
  std::function<int(int enable, const QString& start, const QString& stop)> Save;
};
void SetTimingTaskOwner(TIMING_TASK_OWNER owner);
const TIMING_TASK_OWNER& GetTimingTaskOwner();
