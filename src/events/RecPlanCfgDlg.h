#pragma once
// The record-plan page (dialog 320): a copy of the device tree with check boxes, in which the
// channels recorded under the schedule being edited are ticked. The time schedule editor picks
// that schedule and, after saving it, has the page store its ticks: unticked channels of the
// schedule lose it, ticked channels take it, in ChannelMng.RecScheduleID and in the channel
// objects that the record timer reads.

#include "platform/WinTypes.h"

#include <QWidget>

#include <vector>

class CDeviceBase;
class TCheckBoxTree;

// The schedule being edited, one for the process: 0 until the editor picks one.
int EditedScheduleID();
void SetEditedScheduleID(int id);

class TRecPlanCfgDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 320;
  static constexpr int IDC_TREE = 16124;

  explicit TRecPlanCfgDlg(QWidget* parent = nullptr);

  // Rebuilds the tree with the ticks of the schedule being edited.
  void Reload();
  // Stores the ticks under the schedule being edited; false when a statement failed (the other
  // channels are still written).
  bool SaveChannels();
  TCheckBoxTree* Tree() const { return m_tree; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  TCheckBoxTree* m_tree = nullptr;
};

// The store of a plan and its channels: the unticked channels of the schedule lose it, the ticked
// ones take it, rows and objects; only the channels the logged-in user is given are written, the
// others stay as they were. False when a statement failed (the other channels are still written).
bool StoreScheduleChannels(int schedule, const std::vector<CDeviceBase*>& ticked);

// The page as a modal dialog of its own for the schedule, which becomes the one being edited; OK
// stores the ticks, Cancel leaves them. The dialog's result.
int RunRecordPlanDialog(QWidget* owner, int scheduleId);
