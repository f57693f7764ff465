/*
 * Runs one command over a list of cameras on a thread whose joinable state marks the run. That
 * state outlasts Run itself, so after the end message Stop must join the thread before Start takes
 * another run.
 */
#include "devadmin/BatchWorker.h"

#include "platform/WindowMessages.h"

bool CBatchWorker::Start(HWND page, std::vector<CAMERA_LOGIN> cameras, Command command,
                         StopCheck check) {
  if (IsRunning())
    return false;
  m_stop = false;
  m_thread = std::thread(&CBatchWorker::Run, this, page, std::move(cameras), std::move(command),
                         check);
  return true;
}

void CBatchWorker::Stop() {
  if (!IsRunning())
    return;
  m_stop = true;
  m_thread.join();
  m_stop = false;
}

void CBatchWorker::RaiseStop() {
  if (IsRunning())
    m_stop = true;
}

void CBatchWorker::Run(HWND page, std::vector<CAMERA_LOGIN> cameras, Command command,
                       StopCheck check) {
  for (size_t i = 0; i < cameras.size(); ++i) {
    if (check == StopCheck::BeforeSend && m_stop)
      break;
    const int result = command(cameras[i]);
    if (check == StopCheck::AfterSend && m_stop)
      break;
    PostMessage(page, WM_BATCH_DEVICE_DONE, WPARAM(i), LPARAM(result));
  }
  // Posted after a stop as well, since both checks only break out of the loop.
  PostMessage(page, WM_BATCH_RUN_DONE);
}
