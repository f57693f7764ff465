#pragma once
// The PTZ page of the lower tab panel (dialog 302): skin buttons that move the selected window's
// camera while pressed (a release stops it), the auto, wiper and light toggles, and the speed
// slider whose value goes with every command and into the camera's PTZ settings.
//
// Every command first stops a cruise the camera is running. The commands go to the device's
// login thread in order and the page never waits for them; a release never waits behind its
// press nor overtakes it (PtzPress.h), so a held queue or answer never lets the camera run on.

#include "liveview/PtzPress.h"
#include "widgets/SkinDialog.h"

#include <QByteArray>

#include <condition_variable>
#include <memory>
#include <mutex>

class CBitmapSlider;

inline constexpr DWORD kRightPtzControl = 0x200;

// The PTZ command of a skin button that moves while pressed; -1 for any other name.
int PtzButtonCommand(const QString& name);

// The stops the page sent beside their presses, on threads of their own: those whose request is
// not written yet (a later press waits for them, or it would be stopped) and those still running.
class PTZ_MOVES {
public:
  void StopStarted();
  void StopWritten();
  void StopEnded();
  void WaitStopsWritten();
  void WaitForStops();

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_unwritten = 0, m_running = 0;
};

class TPtzControlDlg : public CSkinDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 302;
  static constexpr int kSliderId = 16236;
  // The speed the panel shows before its slider is first moved.
  static constexpr int kStartSpeed = 32;

  explicit TPtzControlDlg(QWidget* parent = nullptr);
  ~TPtzControlDlg() override;

  BOOL OnInitDialog() override;
  void OnButtonPressed(const QString& name) override;
  void OnButtonClicked(const QString& name) override;
  void OnLabelClicked(const QString& name) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The page's one road to the device; false when there is no channel to send to.
  bool SendPtzCommand(int command, int param1, int param2);
  // The stop of a released button.
  void SendStop();
  // The slider moved to a position: the speed, its label, and the camera's PTZ settings.
  void OnSpeedMoved(int position);

  int Speed() const { return m_speed; }
  int AutoOn() const { return m_auto; }
  CBitmapSlider* Slider() const { return m_slider; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  bool HasPtzRight() const;
  // The command to the device; a press of a moving button comes with its record.
  bool PostPtzCommand(const PTZ_TARGET& target, int command, int param1, int param2,
                      std::shared_ptr<PTZ_PRESS> press);
  void SendStopBeside(std::shared_ptr<PTZ_PRESS> press);

  int m_speed = kStartSpeed;
  int m_auto = 0, m_wiper = 0, m_light = 0;
  int m_maxHeight = 0, m_minHeight = 0, m_advancedHeight = 0, m_height = 0;
  QByteArray m_settings; // the camera's PTZ settings block, read once
  std::shared_ptr<PTZ_MOVES> m_moves;
  std::shared_ptr<PTZ_PRESS> m_press; // the last press of a moving button, until its release
  CBitmapSlider* m_slider = nullptr;
};
