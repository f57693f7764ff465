// A program that installs the crash report and then overflows the stack on a thread that the
// device layer starts; the thread crash tests run copies of it.
#include "device/HostClassifier.h"
#include "foundation/PelvoExceptionHandler.h"

#include <cstring>

namespace {

volatile bool deeper = true;

[[gnu::noinline]] int recurse(int depth) {
  volatile char frame[512];
  frame[0] = char(depth);
  return (deeper ? recurse(depth + 1) : 0) + frame[0];
}

} // namespace

int main(int argc, char** argv) {
  InstallCrashReportHandler();
  if (argc > 1 && !std::strcmp(argv[1], "classify")) {
    HOST_SERVICES services;
    services.Resolve = [](const QString&) { return recurse(0) != 0; };
    ClassifyHosts({{0, "camera.example", 80, {}, {}}}, services, 30000);
  }
  return 0;
}
