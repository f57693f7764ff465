#pragma once
// The main of a benchmark that runs in a program folder and settings file of its own.

#include "BenchRun.h"

#include "platform/Folders.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

inline int RunBenchmarksInTempHome(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  Folders::SetProgramDir(home.path());
  SettingsStore::setFile(home.path() + "/settings.ini");
  return RunBenchmarks(argc, argv);
}
