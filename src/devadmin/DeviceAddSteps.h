#pragma once
// The steps of a device addition that every form that adds a device by hand shares (the device
// form, the wizard's manual add dialog): the duplicate look-ups of the form's checks, the
// platform look-up of a domain and the type decision with its login probes. The network steps
// run on a worker behind a busy note over the form.

#include "devadmin/DeviceAddition.h"
#include "devadmin/DeviceFormRules.h"
#include "devadmin/DeviceIdentityCheck.h"
#include "foundation/TypedName.h"

#include <functional>

class CDeviceBase;
class CIDevice;
class QWidget;
class TBaseTree;

using DeviceProbe = std::function<bool(LoginProbe, const NEW_DEVICE&)>;

// What the edits of a device form take at most.
inline constexpr int kDeviceNameMax = 32;
inline constexpr int kDeviceNameEditMax = NameEditLength(kDeviceNameMax);
inline constexpr int kDeviceUserMax = 10;
inline constexpr int kDevicePasswordMax = 15;

// The operation table's text of a code, for log entries.
QString OperationText(int code);

// A message of a form: the prefix text (0: none) directly before the text, and the caption.
// An operation's name and its detail as the log and the notice show them, on two lines.
QString OperationLine(int code, const QString& detail);
void ShowFormMessage(int text, int caption, int prefix = 0);
// A refusal of ValidateForm, naming the device that holds a taken name or camera.
void ShowFormRefusal(const FORM_REFUSAL& refusal);
// An entry of the operation log (user operation, configuration change) that the notification
// pop-up shows too.
void LogAndShowInfo(const QString& text);

// The form's checks against DevMng through the identity check (DeviceIdentityCheck.h): a name or
// a camera that another device holds. device: the edited device as loaded (its DevID, name, type
// and port), or in add mode the type the form chose.
FORM_CONTEXT DevMngFormContext(bool addMode, const QString& keptAddress,
                               const DEVICE_IDENTITY& device);

// The area that holds the tree's current node (walking up from it), its node in *node; null
// when there is no current node or no area above it.
CDeviceBase* EnclosingArea(const TBaseTree* tree, HTREEITEM* node);

// The adapters' login probe of a device typed in.
bool RunDeviceProbe(LoginProbe probe, const NEW_DEVICE& device);

// The platform look-up of a domain on a worker: whether the domain is the platform's own (asked
// only when askOwn), then its device information; the P2P id when the platform reports support.
PLATFORM_ANSWER AskPlatform(QWidget* parent, const QString& address, bool askOwn, bool* own,
                            QString* p2pId);

// The type of a device being added with the address kind and the protocol entry's type: the
// platform for an own domain, else the probes one after the other on a worker.
TYPE_DECISION DecideNewDeviceType(QWidget* parent, NEW_DEVICE* device, AddressKind kind,
                                  int comboType, const DeviceProbe& probe, bool wizard = false);

// A device as a form holds it, typed in or found.
struct TYPED_DEVICE {
  QString name, address, port, httpPort, channels, user, password, mac;
  int devModel = 0;
  AddressKind kind = AddressKind::Ip;
  int comboType = 64;
  bool wizard = false; // the wizard's manual insertion (TYPE_QUERY::wizard)
};

// The whole addition of a typed device under the area that holds the tree's current node: the
// channel and area checks, the type decision, the road of DeviceAddition with its identity check,
// and, when a row of the container's LAN search list is selected, its tick and
// the log entry. Each refusal is shown (or, for operation-log texts, handed to log); the device
// object, or null.
CIDevice* AddTypedDevice(QWidget* parent, TBaseTree* tree, const TYPED_DEVICE& typed,
                         const DeviceProbe& probe,
                         const std::function<void(const QString& text)>& log);
