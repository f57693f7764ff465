/*
 * Binds named shortcuts to actions and dispatches key events to them. LoadShortKeys has to run
 * first, because AddKeyMsg looks up the definition by name and stores its numeric code with the
 * action. OnKeyMessage packs an event into the same kind of code and looks for a binding; arrow
 * keys that no binding claims go to Drive as a movement vector.
 */
#include "liveview/KeyBoard.h"

#include "foundation/XmlDocument.h"
#include "liveview/PtzDrive.h"

#include <QtGlobal>

namespace {

constexpr int kArrowStep = 40;
constexpr int kCtrlFactor = 4;

// Reads up to the first non-digit, so empty text gives 0. The bound ends the loop before the value
// can overflow.
int LeadingNumber(const QString& text) {
  int value = 0, i = 0;
  while (i < text.size() && text[i].isDigit() && value < 100000)
    value = value * 10 + text[i++].digitValue();
  return value;
}

bool Usable(const QWidget* window) {
  for (const QWidget* w = window; w; w = w->parentWidget())
    if (!w->isEnabled() || !w->isVisible())
      return false;
  return true;
}

} // namespace

TKeyBoard::TKeyBoard() : Drive(PtzDriveByVector) {}

// The flags lie above the low eight bits, so each combination has its own sum: key 65 with Ctrl on
// release is 65 + 256 + 2048 = 2369.
int TKeyBoard::KeyCode(int vk, bool ctrl, bool shift, bool alt, bool release) {
  return vk + (ctrl ? kCtrl : 0) + (shift ? kShift : 0) + (alt ? kAlt : 0) +
         (release ? kRelease : 0);
}

bool TKeyBoard::LoadShortKeys(const QString& path) {
  CXmlDocument doc;
  if (doc.LoadFile(path) && doc.FindElement(QStringLiteral("ShortKeyElem")) && doc.EnterElement())
    while (doc.FindElement()) {
      KEY_DEFINITION d;
      const QString y = QStringLiteral("Y");
      d.ctrl = doc.GetAttribute(QStringLiteral("Ctrl")) == y;
      d.shift = doc.GetAttribute(QStringLiteral("Shift")) == y;
      d.alt = doc.GetAttribute(QStringLiteral("Alt")) == y;
      d.key = LeadingNumber(doc.GetAttribute(QStringLiteral("Key")));
      m_definitions.try_emplace(doc.GetTagName(), d); // a later namesake keeps the first
    }
  m_loaded = !m_definitions.empty();
  return m_loaded;
}

bool TKeyBoard::AddKeyMsg(const QString& name, AKeyMsg message) {
  if (!m_loaded)
    return false;
  const auto it = m_definitions.find(name);
  // A name without a definition is not a failure; its action just stays unbound.
  if (it == m_definitions.end())
    return true;
  const KEY_DEFINITION& d = it->second;
  // A larger key would spill into the modifier flags: 321 would read as Ctrl with key 65.
  if (d.key > 255)
    return false;
  // Bound with the release flag, so actions run when the key goes up, not when it is pressed.
  const int code = KeyCode(d.key, d.ctrl, d.shift, d.alt, true);
  m_bindings.emplace_back(code, std::move(message));
  qDebug("ShortKey ID = %d Name = %s", code, qPrintable(name));
  return true;
}

bool TKeyBoard::OnKeyMessage(const KEY_EVENT& e) {
  // A modifier key does not count as its own modifier.
  const bool ctrl = e.ctrl && e.vk != 17, shift = e.shift && e.vk != 16, alt = e.alt && e.vk != 18;
  const int code = KeyCode(e.vk, ctrl, shift, alt, e.release);
  for (const auto& [bound, message] : m_bindings) {
    if (bound != code)
      continue;
    // The first binding with this code decides: if it is refused, neither later bindings nor the
    // arrow handling get the key.
    if (!message.action)
      return false;
    if (message.gated && (!message.window || !Usable(message.window)))
      return false;
    message.action();
    return true;
  }
  if (e.vk < kVkLeft || e.vk > kVkDown)
    return false;
  CDeviceBase* channel = ConnectedChannel ? ConnectedChannel() : nullptr;
  if (!channel)
    return false;
  const int factor = ctrl ? kCtrlFactor : 1;
  // Neither or both opposite arrows give 0, so the event after which no arrow is held sends 0, 0.
  // Ctrl raises a step from 40 to 160.
  const int x = e.left == e.right ? 0 : (e.left ? -kArrowStep : kArrowStep);
  const int y = e.up == e.down ? 0 : (e.up ? -kArrowStep : kArrowStep);
  if (Drive)
    Drive(channel, x * factor, y * factor);
  return true;
}
