#pragma once
// The device-management right (0x1) of the logged-in user. Every device action asks it in its
// handler, whatever its button shows; without it the refusal (text 10616, caption 10292) is all
// that happens.

class QWidget;

bool MayManageDevices();
// True with the right; otherwise shows the refusal over the parent and answers false.
bool CheckDeviceRight(QWidget* parent = nullptr);
