/*
 * The thread's watches nest like a stack, so they must end in reverse order of their creation.
 */
#include "device/RequestSent.h"

#include <utility>

namespace {
thread_local std::function<void()> watch;
} // namespace

REQUEST_SENT_WATCH::REQUEST_SENT_WATCH(std::function<void()> sent)
    : m_previous(std::exchange(watch, std::move(sent))) {}

REQUEST_SENT_WATCH::~REQUEST_SENT_WATCH() { watch = std::move(m_previous); }

void TellRequestSent() {
  if (watch)
    watch();
}
