#pragma once
// One press of a PTZ button that moves while held, on its way to the device, and the release
// that ends it. The press waits in the device's call queue, maybe behind other work; its stop
// must neither wait behind it nor overtake it on the wire:
//  - not sent yet (queued, or begun and still stopping a cruise): the stop takes the press's
//    place and the press never goes, so the camera is left still and the device hears a stop;
//  - being sent, or sent and waiting for its answer: the stop goes at once beside it, once the
//    press's request is written;
//  - answered: the stop goes in order like any other command.

#include "liveview/PtzTarget.h"

#include <condition_variable>
#include <mutex>

enum class PTZ_STOP_ROAD { Queue, InPlace, Beside };

class PTZ_PRESS {
public:
  enum State { Waiting, Sending, Sent, Done };

  // Where the stop of a release goes while its press is in the state.
  static PTZ_STOP_ROAD StopRoad(State state);

  explicit PTZ_PRESS(const PTZ_TARGET& target) : m_target(target) {}
  const PTZ_TARGET& Target() const { return m_target; }

  // The worker, right before the press's request: true to send it, false when a release took its
  // place (the worker sends the stop instead).
  bool StartSending();
  // The press's request is written, or never will be.
  void MarkSent();
  void Finish();

  // The release: the road of its stop. InPlace leaves the press marked as replaced.
  PTZ_STOP_ROAD Release();
  // Until the press's request is written or never will be.
  void WaitSent();
  State Now() const;

private:
  const PTZ_TARGET m_target;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  State m_state = Waiting;
  bool m_replaced = false;
};
