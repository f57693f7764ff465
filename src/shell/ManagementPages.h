#pragma once
// The pages of the device-management container that subsystem 6 supplies: the alarm container
// (page 1, which follows the tree's choice) and the time schedule editor with its record-plan page
// (page 4), wired to each other.

class TDeviceMngDlg;

void InstallAlarmAndSchedulePages(TDeviceMngDlg& container);

// The time schedule editor's arming command opens device administration's arming list (the
// camera check list in its arming mode).
void InstallScheduleArmingList();
