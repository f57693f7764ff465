#pragma once
// The joystick page of the advanced settings (dialog 298): an enable box, the two button
// functions, and, on its own timer 111, a look at the joystick that names a pressed button. The
// box and the function lists change nothing, and nothing of the system starts the timer.

#include "platform/Joystick.h"
#include "platform/TimerHost.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

class TDlgJoyConfig : public QWidget, public TimerHost {
  Q_OBJECT

public:
  static constexpr int IDD = 298;
  static constexpr int kEnableId = 1506, kButton1Id = 1102, kButton2Id = 1509;
  static constexpr int kFunction1Id = 1511, kFunction2Id = 1508;
  static constexpr UINT_PTR kTimerJoystick = 111;

  explicit TDlgJoyConfig(std::unique_ptr<IJoystick> joystick = MakeLinuxJoystick(),
                         QWidget* parent = nullptr);
  ~TDlgJoyConfig() override;

  // Timer 111: capture joystick 0, else 1, when none is held; otherwise show its buttons.
  void OnTimer(UINT_PTR id) override;
  int JoystickId() const { return m_number; }
  QPushButton* Button(int id) const;

private:
  std::unique_ptr<IJoystick> m_joystick;
  int m_number = -1;
  bool m_noneBefore = false; // the last look found no button down
  QCheckBox* m_enable = nullptr;
  QPushButton* m_button1 = nullptr;
  QPushButton* m_button2 = nullptr;
  QComboBox* m_function1 = nullptr;
  QComboBox* m_function2 = nullptr;
};
