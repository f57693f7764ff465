#pragma once
// The commands that the live-view tool bar, the shortcut bar and the preview windows share:
// connect and disconnect of the main device tree's selection, the view-group sequence, the
// preview mode, and the snapshot of a channel. All run on the user-interface thread.

#include <QString>

class CDeviceBase;

// The object of the main device tree's selected node, or null.
CDeviceBase* MainTreeSelection();

// Opens what the object stands for in the grid (mode 1), the channels that do not play yet.
// Without an object: the log entry and pop-up of text 11175.
void ConnectObject(CDeviceBase* object);
// Closes the windows of the object, or of every channel of an auto-login device.
void DisconnectObject(CDeviceBase* object);

int PreviewMode();
// Sets the preview mode in the application and in the trees' copy.
void SetPreviewMode(int mode);
// The sequence command: stops a running cycle or starts one after the operator's OK. The result
// is 1 when the sequence button is to be marked, 0 when unmarked, -1 when it stays as it was;
// 2 when nothing could start (no cycle scheme: the message is shown, nothing is to repaint).
int ToggleSequence();

// The snapshot of a channel into the snapshot folder, timed (a ".bmp" picture, no log entry) or
// not (a JPEG with its log entry and pop-up). A channel that is not connected is refused with
// text 10664: a box from a command, a notice from the timed capture, which must not stack boxes.
// The device takes the picture on its worker, and the log entry follows its answer; the result is
// 1 when the device was asked, 0 when refused. The file name is returned in file.
int TakeSnapshot(CDeviceBase* channel, bool timed, QString* file = nullptr);
// The snapshot file of a channel now (a JPEG), or empty without a parent device.
QString SnapshotFileOf(CDeviceBase* channel);
// A picture the transfer-stream client took of a channel: its log entry and pop-up (operation
// text 60108), and the picture in the main window's snapshot preview where the settings want it;
// an empty file: the picture could not be written (60109, as any failed snapshot).
void ReportClientSnapshot(CDeviceBase* channel, const QString& file);
