#pragma once
// A mutex-guarded list of strings with a cursor. TakeNext and Reset run without the mutex.
// At the end of the list Next and TakeNext move nothing and Next returns FALSE.

#include "foundation/Mutex.h"

#include <string>
#include <vector>

class TLockedStringList {
public:
  void Add(const std::string& s);
  void Remove(const std::string& s);
  BOOL Contains(const std::string& s);
  void Clear();
  int Count();
  BOOL IsEmpty();
  BOOL Next(std::string* out);
  BOOL NextCyclic(std::string* out);
  BOOL GetCurrent(std::string* out);
  void TakeNext();
  void Reset();
  BOOL HasCurrent() const { return hasCurrent_; }

private:
  BOOL nextLocked(std::string* out);

  int hasCurrent_ = 0;
  [[maybe_unused]] int secondFlag_ = 0;
  std::vector<std::string> items_;
  TMutex mutex_;
  std::string current_;
  int cursor_ = 0;
};
