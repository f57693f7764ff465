#pragma once
// A message target that keeps every message it receives, in arrival order, for tests of code
// that posts to a window (the main window of the device threads, for one).

#include "platform/WindowMessages.h"

#include <algorithm>
#include <vector>

class MessageRecorder : public MessageTarget {
public:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back({message, wParam, lParam});
    return 0;
  }

  // The messages whose lParam is the object, in order.
  std::vector<UINT> Of(const void* object) const {
    std::vector<UINT> out;
    for (const Message& m : messages)
      if (m.lParam == reinterpret_cast<LPARAM>(object))
        out.push_back(m.message);
    return out;
  }
  int Count(UINT message, const void* object) const {
    return int(std::count_if(messages.begin(), messages.end(), [&](const Message& m) {
      return m.message == message && m.lParam == reinterpret_cast<LPARAM>(object);
    }));
  }

  std::vector<Message> messages;
};
