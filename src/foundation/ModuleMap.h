#pragma once
// Where the code of the process lies, read from /proc/self/maps inside a signal handler: the
// executable mappings of each module (the program, its libraries, the vdso) and the readable part
// of the stack at a given stack pointer. Fixed storage, no allocation, no locks.
//
// A code location is given as the 1-based number of the module's mapping that holds it (counting
// all mappings of the module in address order) and the offset of the address in the module's
// file image, which is what addr2line and objdump take for a position-independent module.

#include <cstdint>

struct CodeLocation {
  int section = 0;
  std::uintptr_t offset = 0;
  const char* path = "";
};

class ModuleMap {
public:
  static constexpr int kMaxCodeMappings = 2048;
  static constexpr int kPathRoom = 256 * 1024;

  void Clear();
  // Reads the process's maps; stackPointer picks the stack that StackStart() and StackEnd() give.
  bool LoadProcessMaps(std::uintptr_t stackPointer);
  // One line of the maps text, without its line feed.
  void AddLine(const char* line, int size, std::uintptr_t stackPointer);

  // The code location of an address of an executable mapping; false for any other address.
  bool Find(std::uintptr_t address, CodeLocation* out) const;
  // The readable stack from the stack pointer up: the mapping that holds it or, when the pointer
  // has run into the guard below a stack, the mapping just above it. Both 0 when there is none.
  std::uintptr_t StackStart() const { return stackStart_; }
  std::uintptr_t StackEnd() const { return stackEnd_; }
  int CodeMappings() const { return count_; }

private:
  struct Mapping {
    std::uintptr_t start, end, imageBase;
    int section;
    int pathOffset;
  };
  bool samePath(const char* path, int size) const;

  Mapping mappings_[kMaxCodeMappings];
  int count_ = 0;
  char paths_[kPathRoom];
  int pathsUsed_ = 0;
  // The module of the last named line.
  int modulePath_ = -1;
  int modulePathSize_ = 0;
  int moduleMappings_ = 0;
  std::uintptr_t moduleImageBase_ = 0;
  std::uintptr_t stackStart_ = 0;
  std::uintptr_t stackEnd_ = 0;
};
