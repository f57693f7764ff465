#pragma once
// Hands work to the UI thread, and tells the thread sanitizer about hand-offs it cannot see.
//
// Qt's event queue synchronises through its own locks, which the sanitizer does not model, so
// every object handed from one thread to another through it is released by the sender and
// acquired by the receiver explicitly.

#include <functional>

#if defined(__SANITIZE_THREAD__)
#define VZ_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VZ_TSAN 1
#endif
#endif

#ifdef VZ_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
inline void HandoffRelease(void* object) { __tsan_release(object); }
inline void HandoffAcquire(void* object) { __tsan_acquire(object); }
#else
inline void HandoffRelease(void*) {}
inline void HandoffAcquire(void*) {}
#endif

// Runs fn on the application's (UI) thread from its event loop; safe from any thread.
// Returns false when there is no application object.
bool PostToUiThread(std::function<void()> fn);
