#pragma once
// The PTZ page of the lower tab panel (dialog 302): skin buttons that move the selected window's
// camera while pressed (a release stops it), the auto, wiper and light toggles, and the speed
// slider whose value goes with every command and into the camera's PTZ settings.
//
// Every command first stops a cruise the camera is running. The device calls run on a worker
// behind a busy note (RunPtzCall), one at a time and in order.

#include "widgets/SkinDialog.h"

#include <QByteArray>

class CBitmapSlider;

inline constexpr DWORD kRightPtzControl = 0x200;

// The PTZ command of a skin button that moves while pressed; -1 for any other name.
int PtzButtonCommand(const QString& name);

class TPtzControlDlg : public CSkinDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 302;
  static constexpr int kSliderId = 16236;
  // The speed the panel shows before its slider is first moved.
  static constexpr int kStartSpeed = 32;

  explicit TPtzControlDlg(QWidget* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnButtonPressed(const QString& name) override;
  void OnButtonClicked(const QString& name) override;
  void OnLabelClicked(const QString& name) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The page's one road to the device; false when nothing was sent (no channel, or the call did
  // not finish in time).
  bool SendPtzCommand(int command, int param1, int param2);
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
  CBitmapSlider* m_slider = nullptr;
};
