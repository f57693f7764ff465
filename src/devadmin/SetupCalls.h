#pragma once
// The setup pages' device calls: they run on a few worker threads of their own, so a device that
// holds its answers holds neither the user interface nor another device's page, and their answers
// come back on the user-interface thread.

#include "platform/ThreadHandoff.h"

#include <functional>
#include <memory>
#include <type_traits>

void SubmitSetupCall(std::function<void()> call);

// Runs call on a setup worker and hands its answer to apply on the user-interface thread. apply
// runs whatever happened meanwhile: it checks that its page still wants the answer.
template <typename Call, typename Apply> void RunSetupCall(Call call, Apply apply) {
  using Answer = std::invoke_result_t<Call&>;
  SubmitSetupCall([call = std::move(call), apply = std::move(apply)]() mutable {
    auto answer = std::make_shared<Answer>(call());
    HandoffRelease(answer.get());
    PostToUiThread([answer, apply = std::move(apply)]() mutable {
      HandoffAcquire(answer.get());
      apply(*answer);
    });
  });
}
