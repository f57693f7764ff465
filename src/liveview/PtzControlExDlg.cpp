/*
 * Builds a page of combo boxes and buttons in code and turns a button press into one device
 * command. The constructor sets the rows on a fixed grid and wires each button's click to OnButton
 * with its index. OnButton looks up the command in kCommands, derives the parameters from the
 * combos' indices rather than their text, and posts the call to the selected window's device
 * without waiting for it. The order of the Button enum ties captions, grid places, commands and
 * parameters together, so these must change together.
 */
#include "liveview/PtzControlExDlg.h"

#include "device/IDevice.h"
#include "foundation/LanTable.h"
#include "liveview/PtzTarget.h"
#include "platform/WindowMessages.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

namespace {

constexpr int kRowHeight = 24, kRowStep = 30, kTop = 8;
constexpr int kLabelX = 4, kLabelWidth = 62, kComboX = 68, kComboWidth = 54;
constexpr int kButtonX = 126, kButtonWidth = 46, kButtonStep = 48;

// The caption of each button, in the order of the buttons.
constexpr int kButtonTexts[] = {13085, 13086, 13087, 13088, 13089,
                                13090, 13091, 13092, 13090, 13090};

} // namespace

int AreaScanParam(int dwellIndex, int speedIndex, int right) {
  // Dwell index 3 and speed index 2 to the right give 3 + 16 + 64 = 83. The parts stay apart only
  // while both indices are 0 to 7, which the eight entries of each combo ensure.
  return dwellIndex + 8 * speedIndex + 64 * (right ? 1 : 0);
}

TPtzControlExDlg::TPtzControlExDlg(QWidget* parent)
    : QWidget(parent), m_background(Skin::MainPath(QStringLiteral("right_normal_en.png"))) {
  setObjectName(QStringLiteral("TPtzControlExDlg"));
  const auto label = [this](int text, int row) {
    auto* l = new QLabel(GetLanText(text).trimmed(), this);
    l->setGeometry(kLabelX, kTop + row * kRowStep, kLabelWidth, kRowHeight);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  };
  label(10969, 0);
  label(13093, 1);
  label(13094, 2);
  label(13095, 3);
  label(13096, 4);
  m_preset = AddCombo(1, 255, QStringLiteral("%1"));
  m_pattern = AddCombo(1, 4, QStringLiteral("%1"));
  m_scan = AddCombo(1, 4, QStringLiteral("%1"));
  m_cruise = AddCombo(1, 4, QStringLiteral("%1"));
  QComboBox* rows[] = {m_preset, m_pattern, m_scan, m_cruise};
  for (int r = 0; r < 4; ++r)
    rows[r]->setGeometry(kComboX, kTop + r * kRowStep, kComboWidth, kRowHeight);
  m_cruiseDwell = AddCombo(0, 60, QStringLiteral("%1 s"));
  m_cruiseDwell->setGeometry(kButtonX, kTop + 3 * kRowStep, kButtonWidth + kButtonStep, kRowHeight);
  // The area scan's dwell and speed below its row, its direction below them.
  m_scanDwell = AddCombo(0, 7, QStringLiteral("%1"));
  m_speed = AddCombo(1, 8, QStringLiteral("%1"));
  m_scanDwell->setToolTip(GetLanText(13096));
  m_speed->setToolTip(GetLanText(11133));
  m_scanDwell->setGeometry(kComboX, kTop + 4 * kRowStep, kComboWidth, kRowHeight);
  m_speed->setGeometry(kButtonX, kTop + 4 * kRowStep, kButtonWidth, kRowHeight);
  m_left = new QRadioButton(GetLanText(11131), this);
  m_right = new QRadioButton(GetLanText(11132), this);
  m_left->setChecked(true);
  for (QRadioButton* radio : {m_left, m_right})
    radio->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  m_left->setGeometry(kLabelX, kTop + 5 * kRowStep, 100, kRowHeight);
  m_right->setGeometry(kLabelX + 104, kTop + 5 * kRowStep, 100, kRowHeight);
  for (int b = 0; b < kButtonCount; ++b) {
    auto* button = new CPngButton(this);
    m_buttons[size_t(b)] = button;
    connect(button, &QAbstractButton::clicked, this, [this, b] { OnButton(b); });
    // kButtonTexts has no entry for the up button, so it leaves the loop before a caption is
    // looked up and gets its place after the loop.
    if (b == kUp) {
      button->SetImage(Skin::MainPath(QStringLiteral("hide.png")), FALSE);
      continue;
    }
    button->SetImage(Skin::MainPath(QStringLiteral("an.png")), FALSE);
    button->SetCaption(0, 0, 0, GetLanText(kButtonTexts[b]), RGB(255, 255, 255), 11, 0);
    // Three buttons a row: presets, patterns, area scans; the cruise's run ends its row.
    const int row = b < kCruiseRun ? b / 3 : 3;
    // kPatternSave is 4, so it lands in row 1, column 1, at x 174 and y 38. kCruiseRun takes
    // column 2, at x 222, because the cruise dwell combo covers the first two columns up to x 220.
    const int column = b < kCruiseRun ? b % 3 : 2;
    button->setGeometry(kButtonX + column * kButtonStep, kTop + row * kRowStep, kButtonWidth,
                        kRowHeight);
  }
  m_buttons[kUp]->setGeometry(kButtonX + 2 * kButtonStep, kTop + 5 * kRowStep, kButtonWidth,
                              kRowHeight);
}

QComboBox* TPtzControlExDlg::AddCombo(int first, int last, const QString& format) {
  auto* combo = new QComboBox(this);
  for (int v = first; v <= last; ++v)
    combo->addItem(format.arg(v));
  combo->setCurrentIndex(0);
  return combo;
}

void TPtzControlExDlg::OnButton(int button) {
  if (button == kUp) {
    if (const auto* target = dynamic_cast<const MessageTarget*>(parentWidget()))
      PostMessage(target->GetSafeHwnd(), kPanelResize);
    return;
  }
  if (button < 0 || button >= kUp)
    return;
  const int command = kCommands[size_t(button)];
  int param1 = 0, param2 = 0;
  // The comparisons lean on the enum's order. A preset is sent by its number, so entry 1 goes as
  // 1, while patterns, scans and cruises go by index, so entry 1 goes as 0.
  if (button <= kPresetCall) {
    param2 = m_preset->currentIndex() + 1;
  } else if (button <= kPatternRun) {
    param2 = m_pattern->currentIndex();
  } else if (button <= kScanRun) {
    param2 = m_scan->currentIndex();
    if (button == kScanRun)
      param1 = AreaScanParam(m_scanDwell->currentIndex(), m_speed->currentIndex(),
                             m_right->isChecked() ? 1 : 0);
  } else {
    param1 = m_cruiseDwell->currentIndex();
    param2 = m_cruise->currentIndex();
  }
  const PTZ_TARGET target = SelectedPtzTarget();
  if (!target)
    return;
  // The widgets are read before this point because the work runs on the device's login thread; it
  // carries only plain values and the target. No answer is passed, so the command's result is
  // dropped.
  PostPtzCall<int>(this, target, [target, command, param1, param2] {
    return target.parent->PTZCommand(command, param1, param2, target.number);
  });
}

void TPtzControlExDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!m_background.isNull())
    painter.drawImage(rect(), m_background);
}
