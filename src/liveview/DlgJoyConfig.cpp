/*
 * Shows the joystick's button presses as captions on two push buttons. All of the work is driven
 * by OnTimer: while m_number is negative a tick tries to capture a joystick, and once it is 0 or 1
 * each tick reads that one. The dialog owns the joystick object and releases the capture when a
 * read fails or the dialog is destroyed.
 */
#include "liveview/DlgJoyConfig.h"

#include "widgets/ControlWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

TDlgJoyConfig::TDlgJoyConfig(std::unique_ptr<IJoystick> joystick, QWidget* parent)
    : QWidget(parent), m_joystick(std::move(joystick)) {
  setObjectName(QStringLiteral("TDlgJoyConfig"));
  resize(360, 170);
  m_enable = new QCheckBox(QStringLiteral("Enable Joy stick"), this);
  m_enable->setGeometry(16, 12, 220, 24);
  SetDlgCtrlID(m_enable, kEnableId);
  auto* group = new QGroupBox(QStringLiteral("Button Function"), this);
  group->setGeometry(10, 44, 340, 116);
  m_button1 = new QPushButton(QStringLiteral("BUTTON1"), group);
  m_button1->setGeometry(14, 28, 120, 28);
  m_button2 = new QPushButton(QStringLiteral("BUTTON2"), group);
  m_button2->setGeometry(14, 70, 120, 28);
  m_function1 = new QComboBox(group);
  m_function1->setGeometry(150, 28, 176, 28);
  m_function2 = new QComboBox(group);
  m_function2->setGeometry(150, 70, 176, 28);
  SetDlgCtrlID(m_button1, kButton1Id);
  SetDlgCtrlID(m_button2, kButton2Id);
  SetDlgCtrlID(m_function1, kFunction1Id);
  SetDlgCtrlID(m_function2, kFunction2Id);
}

TDlgJoyConfig::~TDlgJoyConfig() {
  // A number of 0 or more means a capture is held, which has to be given back before the joystick
  // object goes.
  if (m_number >= 0) {
    KillTimer(kTimerJoystick);
    m_joystick->Release();
    m_number = -1;
  }
}

QPushButton* TDlgJoyConfig::Button(int id) const {
  return id == kButton1Id ? m_button1 : id == kButton2Id ? m_button2 : nullptr;
}

void TDlgJoyConfig::OnTimer(UINT_PTR id) {
  if (id != kTimerJoystick || !m_joystick)
    return;
  if (m_number < 0) {
    if (m_joystick->Capture(0))
      m_number = 0;
    else if (m_joystick->Capture(1))
      m_number = 1;
    // Reading starts with the next tick, whether or not the capture worked.
    return;
  }
  JOYINFOEX info;
  if (!m_joystick->Read(&info)) {
    m_joystick->Release();
    m_number = -1;
    KillTimer(kTimerJoystick);
    return;
  }
  // Bit 0 is tested first: with both buttons down (3) only the first caption changes.
  if (info.dwButtons & 1) {
    m_button1->setText(QStringLiteral("Button Press"));
    m_noneBefore = false;
  } else if (info.dwButtons & 2) {
    m_button2->setText(QStringLiteral("Button Press"));
    m_noneBefore = false;
  } else if (!m_noneBefore) {
    // Restored once, on the first tick with neither button down; m_noneBefore spares the later
    // idle ticks.
    m_button1->setText(QStringLiteral("Button1"));
    m_button2->setText(QStringLiteral("BUTTON2"));
    m_noneBefore = true;
  }
}
