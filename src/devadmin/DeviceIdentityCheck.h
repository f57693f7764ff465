#pragma once
// One device, one name, one folder, one camera. Every road that adds, renames or imports a device
// asks here before it writes: the device form (add and edit), the LAN search and back-connect
// adds, the wizard's batch add, manual add and correction dialog (all through AddNewDevice), the
// demo devices and the configuration import.
//
// - A name is taken when another device's name gives the same record folder (DeviceFolderName:
//   trimmed, made one folder name), so two devices never record into one folder, nor when the
//   folder names read alike (SameName: hidden characters, compatibility forms, letter case and
//   runs of blanks as one): a recording disk that ignores letter case keeps one folder for both,
//   and a person takes them for one name.
// - A name is taken too when its folder on a recording disk or in the picture folder holds files
//   already (a deleted or renamed device's): the device would take them for its own. A device's
//   own folder is its own.
// - A camera is taken when another device of its type is reached at the same place: its address
//   in any form (dotted IP, host name, ONVIF service address) resolved to one host, and the port
//   that names it. An ONVIF camera answers on its web and its data port; both name it: the web
//   port its service address gives and the data port of its row. A P2P id names its device
//   whatever the port. Devices of different types are one only at the same address text and port.
//   A stored row is judged by what it holds; nothing is asked of the camera, which may be away.
//
// Rows that a database holds already are never judged against each other: old duplicates stay and
// still start; only what is added or renamed is refused, with the device that holds the name or
// the camera.

#include <QString>

#include <functional>
#include <vector>

struct DEVICE_IDENTITY {
  int devId = 0; // 0: not stored yet
  QString name;
  int type = 64;
  QString address; // as stored: IP address, host name, ONVIF service address or P2P id
  int port = 0;    // DevPort
  int webPort = 0; // a found ONVIF camera's web port, when its address does not give it
};

enum class IdentityClash { None, Name, Folder, Camera };

struct IDENTITY_VERDICT {
  IdentityClash clash = IdentityClash::None;
  DEVICE_IDENTITY holder; // the stored device that holds the name or the camera
  QString folder;         // the folder that holds files under the name (Folder)
  explicit operator bool() const { return clash != IdentityClash::None; }
};

// The look-ups of a judgement beyond the rows (the network, the disks), replaceable in tests.
struct IDENTITY_RESOLVER {
  // The dotted IPv4 address of a host name; empty when it does not resolve.
  std::function<QString(const QString& host)> resolveHost;
  // The folder of the candidate's name that holds files not its own (the log tells no other
  // camera recorded them all); empty when none does (or when not asked).
  std::function<QString(const DEVICE_IDENTITY& candidate)> heldFolder;
};

// The system resolver and the present recording disks and picture folder.
IDENTITY_RESOLVER DefaultIdentityResolver();

// The first stored device (other than the candidate itself) that holds its name or its camera, or
// the folder of its name that holds files; the name, then its folder, then the camera.
IDENTITY_VERDICT JudgeDeviceIdentity(const DEVICE_IDENTITY& candidate,
                                     const std::vector<DEVICE_IDENTITY>& stored,
                                     const IDENTITY_RESOLVER& resolver);

// Only the name (for the form's name test) or only the camera.
IDENTITY_VERDICT JudgeDeviceName(const DEVICE_IDENTITY& candidate,
                                 const std::vector<DEVICE_IDENTITY>& stored);
IDENTITY_VERDICT JudgeCamera(const DEVICE_IDENTITY& candidate,
                             const std::vector<DEVICE_IDENTITY>& stored,
                             const IDENTITY_RESOLVER& resolver);

// The devices of DevMng.
std::vector<DEVICE_IDENTITY> StoredDeviceIdentities();

// The judgement against DevMng with the default resolver.
IDENTITY_VERDICT CheckDeviceIdentity(const DEVICE_IDENTITY& candidate);

// The stored device that holds a found camera: its type, its address (an ONVIF camera's service
// address) and both ports that the search reported.
IDENTITY_VERDICT FoundCameraHolder(int type, const QString& address, int webPort, int dataPort);

// "name (host_port)" of the holder, as device events name a device.
QString IdentityHolderText(const DEVICE_IDENTITY& holder);
// The sentence that says which device holds the name or the camera: the device by its name to a
// user who is given it, else only that a device not assigned to him does.
QString IdentityHolderSentence(const IDENTITY_VERDICT& verdict);
// The refusal's text: what is taken, then which device holds it.
QString IdentityRefusalText(const IDENTITY_VERDICT& verdict);
// Its message box.
void ShowIdentityRefusal(const IDENTITY_VERDICT& verdict);
