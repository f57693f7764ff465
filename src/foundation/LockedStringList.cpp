/*
 * Keeps strings in insertion order with one cursor shared by all callers. A step copies the item
 * at the cursor into current_ and moves on, so GetCurrent reads a copy and not the list. Remove
 * and Clear leave the cursor where it is; the range checks in the stepping methods cover a list
 * that has shrunk.
 */
#include "foundation/LockedStringList.h"

#include <algorithm>

void TLockedStringList::Add(const std::string& s) {
  TMutexGuard guard(&mutex_);
  items_.push_back(s);
}

void TLockedStringList::Remove(const std::string& s) {
  TMutexGuard guard(&mutex_);
  // Only the first equal string goes; later duplicates stay.
  auto it = std::find(items_.begin(), items_.end(), s);
  if (it != items_.end())
    items_.erase(it);
}

BOOL TLockedStringList::Contains(const std::string& s) {
  TMutexGuard guard(&mutex_);
  return std::find(items_.begin(), items_.end(), s) != items_.end();
}

void TLockedStringList::Clear() {
  TMutexGuard guard(&mutex_);
  items_.clear();
}

int TLockedStringList::Count() {
  TMutexGuard guard(&mutex_);
  return int(items_.size());
}

BOOL TLockedStringList::IsEmpty() {
  TMutexGuard guard(&mutex_);
  return items_.empty();
}

// Takes no lock itself: Next and NextCyclic set up the guard before calling it. out may be null to
// step without a copy.
BOOL TLockedStringList::nextLocked(std::string* out) {
  if (items_.empty() || cursor_ < 0 || cursor_ >= int(items_.size()))
    return FALSE;
  current_ = items_[size_t(cursor_++)];
  if (out)
    *out = current_;
  return TRUE;
}

BOOL TLockedStringList::Next(std::string* out) {
  TMutexGuard guard(&mutex_);
  return nextLocked(out);
}

BOOL TLockedStringList::NextCyclic(std::string* out) {
  TMutexGuard guard(&mutex_);
  // With three items and the cursor at 3 it wraps to 0 and returns the first again; an empty list
  // still gives FALSE.
  if (cursor_ >= int(items_.size()))
    cursor_ = 0;
  return nextLocked(out);
}

// Still gives the text of the last step after that item was removed, as long as the list holds
// something.
BOOL TLockedStringList::GetCurrent(std::string* out) {
  TMutexGuard guard(&mutex_);
  if (items_.empty())
    return FALSE;
  if (out)
    *out = current_;
  return TRUE;
}

void TLockedStringList::TakeNext() {
  if (cursor_ < 0 || cursor_ >= int(items_.size()))
    return;
  current_ = items_[size_t(cursor_++)];
  // Only TakeNext sets this flag; Next and NextCyclic leave it alone.
  hasCurrent_ = 1;
}

// Rewinds the cursor but keeps the items and the text in current_.
void TLockedStringList::Reset() {
  hasCurrent_ = 0;
  secondFlag_ = 0;
  cursor_ = 0;
}
