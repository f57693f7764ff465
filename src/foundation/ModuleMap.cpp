/*
 * Turns the text of /proc/self/maps into a table of executable mappings and answers which module
 * an address belongs to. LoadProcessMaps reads the text in blocks and hands each line to AddLine,
 * which tracks the current module, stores its executable mappings and picks out the stack. Find
 * then searches the table. Lines must arrive in address order, as the kernel lists them, since
 * both the search and the numbering rely on it.
 */
#include "foundation/ModuleMap.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// How far below a stack a stack pointer that ran into its guard may lie.
constexpr std::uintptr_t kGuardReach = 64 * 1024;

// Reads a hexadecimal number at text[*at], moving past it.
std::uintptr_t readHex(const char* text, int size, int* at) {
  std::uintptr_t value = 0;
  for (; *at < size; ++*at) {
    const char c = text[*at];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    // Stops at the first other character without consuming it; no digits at all give 0.
    if (digit < 0)
      break;
    value = value * 16 + std::uintptr_t(digit);
  }
  return value;
}

// Passes the rest of the current field and the blanks after it, so it also works when readHex has
// already consumed the field.
void skipField(const char* text, int size, int* at) {
  while (*at < size && text[*at] != ' ')
    ++*at;
  while (*at < size && text[*at] == ' ')
    ++*at;
}

} // namespace

// Resetting the counts is enough; the large arrays keep their old bytes, which are no longer
// reached.
void ModuleMap::Clear() {
  count_ = pathsUsed_ = moduleMappings_ = modulePathSize_ = 0;
  modulePath_ = -1;
  moduleImageBase_ = stackStart_ = stackEnd_ = 0;
}

// Compares with the last named module only, which suffices while a module's mappings follow one
// another.
bool ModuleMap::samePath(const char* path, int size) const {
  return modulePath_ >= 0 && size == modulePathSize_ &&
         std::memcmp(paths_ + modulePath_, path, size_t(size)) == 0;
}

// "start-end perms offset dev inode   path"
void ModuleMap::AddLine(const char* line, int size, std::uintptr_t stackPointer) {
  int at = 0;
  const std::uintptr_t start = readHex(line, size, &at);
  if (at >= size || line[at] != '-')
    return;
  ++at;
  const std::uintptr_t end = readHex(line, size, &at);
  while (at < size && line[at] == ' ')
    ++at;
  const bool readable = at < size && line[at] == 'r';
  const bool executable = at + 2 < size && line[at + 2] == 'x';
  skipField(line, size, &at); // permissions
  const std::uintptr_t fileOffset = readHex(line, size, &at);
  skipField(line, size, &at); // offset
  skipField(line, size, &at); // device
  skipField(line, size, &at); // inode
  const char* path = line + at;
  const int pathSize = size - at;

  // The first fit wins, as stackEnd_ is then set. With a mapping at 0x20000, a pointer at 0x18000
  // lies 32 KiB below, within reach, and the stack starts at 0x20000; a pointer inside the mapping
  // is itself the start. This comes before the path test because thread stacks are often unnamed.
  if (readable && !stackEnd_ && stackPointer < end &&
      (start <= stackPointer || start - stackPointer <= kGuardReach))
    stackStart_ = std::max(start, stackPointer), stackEnd_ = end;
  if (pathSize == 0)
    return; // anonymous memory belongs to no module
  if (!samePath(path, pathSize)) {
    moduleMappings_ = 0;
    // The first mapping fixes the image base for the whole module. If it starts at 0x5000 with
    // file offset 0, address 0x6010 in a later mapping gets offset 0x1010.
    moduleImageBase_ = start - fileOffset;
    modulePath_ = -1;
    // The extra byte is the closing NUL. A path that does not fit leaves modulePath_ at -1, and
    // the module's code is not recorded.
    if (pathsUsed_ + pathSize + 1 <= kPathRoom) {
      modulePath_ = pathsUsed_;
      std::memcpy(paths_ + pathsUsed_, path, size_t(pathSize));
      paths_[pathsUsed_ + pathSize] = 0;
      pathsUsed_ += pathSize + 1;
    }
    modulePathSize_ = pathSize;
  }
  // Counts non-executable mappings too, since the section number is the position among all of the
  // module's mappings.
  ++moduleMappings_;
  if (executable && count_ < kMaxCodeMappings && modulePath_ >= 0)
    mappings_[count_++] = {start, end, moduleImageBase_, moduleMappings_, modulePath_};
}

bool ModuleMap::LoadProcessMaps(std::uintptr_t stackPointer) {
  Clear();
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  // Static, so it takes no room on a signal handler's stack; calls must therefore not overlap.
  static char buffer[64 * 1024];
  int used = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer + used, sizeof buffer - size_t(used));
    if (n <= 0)
      break;
    used += int(n);
    int lineStart = 0;
    for (int i = 0; i < used; ++i) {
      if (buffer[i] == '\n') {
        AddLine(buffer + lineStart, i - lineStart, stackPointer);
        lineStart = i + 1;
      }
    }
    // Without this the next read would have no room, return 0 and end the loop early.
    if (lineStart == 0 && used == int(sizeof buffer))
      used = 0; // a line longer than the buffer: drop it
    // Moves the unfinished line to the front, where the next read completes it.
    std::memmove(buffer, buffer + lineStart, size_t(used - lineStart));
    used -= lineStart;
  }
  if (used > 0)
    AddLine(buffer, used, stackPointer);
  ::close(fd);
  return count_ > 0;
}

bool ModuleMap::Find(std::uintptr_t address, CodeLocation* out) const {
  // Binary search over ascending, separate ranges; an empty table gives high -1 and skips the
  // loop.
  int low = 0, high = count_ - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const Mapping& m = mappings_[middle];
    if (address < m.start) {
      high = middle - 1;
    } else if (address >= m.end) {
      low = middle + 1;
    } else {
      // The path points into paths_, so it holds only until the next Clear or load.
      if (out)
        *out = {m.section, address - m.imageBase, paths_ + m.pathOffset};
      return true;
    }
  }
  return false;
}
