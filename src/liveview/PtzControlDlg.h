#pragma once
// The PTZ page of the lower tab panel (dialog 302): skin buttons that move the selected window's
// camera while pressed (a release stops it), the auto, wiper and light toggles, and the speed
// slider whose value goes with every command and into the camera's PTZ settings.
//
// Every command first stops a cruise the camera is running. The commands go to the device's
// login thread in order and the page never waits for them; a release whose press is still
// unanswered sends its stop beside the press, so a held answer never lets the camera run on.

#include "widgets/SkinDialog.h"

#include <QByteArray>

#include <condition_variable>
#include <memory>
#include <mutex>

class CBitmapSlider;

inline constexpr DWORD kRightPtzControl = 0x200;

// The PTZ command of a skin button that moves while pressed; -1 for any other name.
int PtzButtonCommand(const QString& name);

// The page's presses that wait for their answer and the stops sent beside them, counted across
// the login thread and the stops' own threads.
class PTZ_MOVES {
public:
  void Change(int presses, int stops);
  bool PressWaiting() const;
  void WaitForStops();

private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_presses = 0, m_stops = 0;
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

  int m_speed = kStartSpeed;
  int m_auto = 0, m_wiper = 0, m_light = 0;
  int m_maxHeight = 0, m_minHeight = 0, m_advancedHeight = 0, m_height = 0;
  QByteArray m_settings; // the camera's PTZ settings block, read once
  std::shared_ptr<PTZ_MOVES> m_moves;
  CBitmapSlider* m_slider = nullptr;
};
