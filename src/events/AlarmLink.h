#pragma once
// The channel linkage page (dialog 1701): for the object chosen in the device-management tree,
// the linkage plan of each of the four alarm kinds of a channel, or the arming flag of a device.
// Only channels of the system's own devices and of TopSee devices, and those devices, are edited
// here; for any other object the page shows nothing it could store and Save is refused.

#include "platform/WinTypes.h"

#include <QWidget>

#include <array>

class CDeviceBase;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// What the page edits of an object.
enum class LinkTarget { Area, Channel, OtherChannel, Device, OtherDevice };
LinkTarget ClassifyLinkTarget(const CDeviceBase* object);

struct LinkControls {
  bool save = false;
  bool lists = false; // the four plan lists and their labels
  bool arming = false;
  friend bool operator==(const LinkControls&, const LinkControls&) = default;
};
LinkControls ControlsFor(LinkTarget target);

class CAlarmLink : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1701;
  static constexpr int IDC_SAVE = 1;
  static constexpr int IDC_ARMING = 16242;
  // The lists of the alarm kinds 0 motion, 1 alarm input, 2 video loss, 3 occlusion.
  static constexpr std::array<int, 4> kListIds{1309, 1089, 1081, 1084};

  explicit CAlarmLink(QWidget* parent = nullptr);

  void FillPlanLists();
  void SetDevice(CDeviceBase* object);
  void Save();

  QComboBox* PlanList(int kind) const { return m_lists[size_t(kind)]; }
  QCheckBox* ArmingBox() const { return m_arming; }
  QPushButton* SaveButton() const { return m_save; }
  CDeviceBase* Selected() const { return m_object; }

private:
  void LoadChannel();
  void LoadDevice();
  void Enable(const LinkControls& controls);

  std::array<QComboBox*, 4> m_lists{};
  std::array<QLabel*, 4> m_labels{};
  std::array<int, 4> m_loaded{}; // the plans the channel held when shown
  QGroupBox* m_planGroup = nullptr;
  QGroupBox* m_armingGroup = nullptr;
  QCheckBox* m_arming = nullptr;
  QPushButton* m_save = nullptr;
  CDeviceBase* m_object = nullptr;
};
