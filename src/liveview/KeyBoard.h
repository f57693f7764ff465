#pragma once
// The shortcut-key table of the main window: key definitions read from the XML file "key" in the
// program folder (container element ShortKeyElem, one child a definition named by its tag, with
// the attributes Ctrl, Shift and Alt ("Y" sets them) and Key, a Windows virtual-key code), the
// actions bound to them, and the translation of key messages, the arrow keys steering the
// selected window's camera.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class CDeviceBase;

class TKeyBoard {
public:
  static constexpr int kCtrl = 0x100, kShift = 0x200, kAlt = 0x400, kRelease = 0x800;
  static constexpr int kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;

  struct KEY_DEFINITION {
    bool shift = false, ctrl = false, alt = false;
    int key = 0;
  };
  // A bound action: the window whose state gates it (a disabled or hidden window or ancestor
  // refuses it; null: none) and the call, with its arguments bound.
  struct AKeyMsg {
    QPointer<QWidget> window;
    bool gated = false;
    std::function<void()> action;
  };
  // A key event as the table reads it: the virtual key, release or press, the modifiers held
  // (each not counted when it is the key itself) and the arrow keys held.
  struct KEY_EVENT {
    int vk = 0;
    bool release = false;
    bool ctrl = false, shift = false, alt = false;
    bool left = false, up = false, right = false, down = false;
  };

  static int KeyCode(int vk, bool ctrl, bool shift, bool alt, bool release);

  bool LoadShortKeys(const QString& path);
  bool AddKeyMsg(const QString& name, AKeyMsg message);
  bool OnKeyMessage(const KEY_EVENT& event);

  bool Loaded() const { return m_loaded; }
  const std::map<QString, KEY_DEFINITION>& Definitions() const { return m_definitions; }

  // The channel the arrow keys steer: the selected window's when it reports connected.
  std::function<CDeviceBase*()> ConnectedChannel;
  // The drive the arrow keys use (PtzDriveByVector by default).
  std::function<void(CDeviceBase*, int x, int y)> Drive;

  TKeyBoard();

private:
  std::map<QString, KEY_DEFINITION> m_definitions;
  bool m_loaded = false;
  std::vector<std::pair<int, AKeyMsg>> m_bindings;
};
