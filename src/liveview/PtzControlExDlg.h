#pragma once
// The extended PTZ page (dialog 303): presets by number, the camera's patterns, area scans and
// cruises, each sent to the selected window's camera as one command, with no cruise stopped
// first. Its up button asks the PTZ page beside it to return to its full height.

#include <QImage>
#include <QWidget>

#include <array>

class CPngButton;
class QComboBox;
class QLabel;
class QRadioButton;

// The first parameter of an area scan run: the dwell index, 8 times the speed index, and 64 for a
// scan to the right.
int AreaScanParam(int dwellIndex, int speedIndex, int right);

class TPtzControlExDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr int IDD = 303;
  static constexpr unsigned kPanelResize = 2125; // to the parent: back to the full PTZ page
  // The buttons by the command each sends; kUp is the up button.
  enum Button {
    kPresetSet,
    kPresetDelete,
    kPresetCall,
    kPatternStart,
    kPatternSave,
    kPatternRun,
    kScanStart,
    kScanEnd,
    kScanRun,
    kCruiseRun,
    kUp,
    kButtonCount
  };
  static constexpr std::array<int, kButtonCount - 1> kCommands = {17, 16, 15, 20, 21,
                                                                  22, 23, 24, 25, 26};

  explicit TPtzControlExDlg(QWidget* parent = nullptr);

  void OnButton(int button);
  CPngButton* ButtonAt(int button) const { return m_buttons[size_t(button)]; }
  QComboBox* PresetCombo() const { return m_preset; }
  QComboBox* PatternCombo() const { return m_pattern; }
  QComboBox* CruiseCombo() const { return m_cruise; }
  QComboBox* CruiseDwellCombo() const { return m_cruiseDwell; }
  QComboBox* ScanCombo() const { return m_scan; }
  QComboBox* ScanDwellCombo() const { return m_scanDwell; }
  QComboBox* SpeedCombo() const { return m_speed; }
  QRadioButton* RightRadio() const { return m_right; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QComboBox* AddCombo(int first, int last, const QString& format);

  QImage m_background;
  QComboBox* m_preset = nullptr;
  QComboBox* m_pattern = nullptr;
  QComboBox* m_cruise = nullptr;
  QComboBox* m_cruiseDwell = nullptr;
  QComboBox* m_scan = nullptr;
  QComboBox* m_scanDwell = nullptr;
  QComboBox* m_speed = nullptr;
  QRadioButton* m_left = nullptr;
  QRadioButton* m_right = nullptr;
  std::array<CPngButton*, kButtonCount> m_buttons{};
};
