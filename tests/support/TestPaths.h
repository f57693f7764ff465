#pragma once
// Where the source tree, the build tree and the programs the tests start are. They are written
// into one generated file only, so that every test compiles alike in any checkout and a fresh
// clone is served from the compiler cache.

#include <QString>

namespace TestPaths {
QString SourceDir();
QString ResourceDir();
QString SkinDir();
QString SkinGenerator();
QString SkinManifest();
QString DevsimProgram();
QString ClientProgram();
QString CrashHelper();
QString DeviceCrashHelper();
QString InstanceHelper();
} // namespace TestPaths

#define VZ_SOURCE_DIR TestPaths::SourceDir()
#define VZ_RESOURCE_DIR TestPaths::ResourceDir()
#define VZ_SKIN_DIR TestPaths::SkinDir()
#define VZ_SKINGEN TestPaths::SkinGenerator()
#define VZ_SKIN_MANIFEST TestPaths::SkinManifest()
#define VZ_DEVSIM_PROGRAM TestPaths::DevsimProgram()
#define VZ_PROGRAM TestPaths::ClientProgram()
#define CRASH_HELPER TestPaths::CrashHelper()
#define DEVICE_CRASH_HELPER TestPaths::DeviceCrashHelper()
