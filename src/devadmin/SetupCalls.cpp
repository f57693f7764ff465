/*
 * Passes setup calls to one shared task pool, created on the first call and never deleted.
 */
#include "devadmin/SetupCalls.h"

#include "platform/TaskPool.h"

void SubmitSetupCall(std::function<void()> call) {
  static TaskPool* pool = new TaskPool("device setup", 4);
  pool->Submit(std::move(call));
}
