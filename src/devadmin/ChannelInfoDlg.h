#pragma once
// The channel properties page (168): one channel's row of ChannelMng, its name, transfer protocol,
// stream type, the linkage plans of its four alarm kinds and its recording schedule; and the
// stream type for every channel at once. Nothing opens the page; its owner shows a channel in it.

#include "platform/WinTypes.h"

#include <QImage>
#include <QWidget>

class CDeviceBase;
class QComboBox;
class QLineEdit;
class TBaseTree;

class CChannelInfoDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 168;
  static constexpr int IDC_NAME = 1151;
  static constexpr int IDC_NUMBER = 1163;
  static constexpr int IDC_PROTOCOL = 1164;
  static constexpr int IDC_STREAM = 1074;
  static constexpr int IDC_MOTION_PLAN = 1309;
  static constexpr int IDC_INPUT_PLAN = 1089;
  static constexpr int IDC_VIDEO_LOSS_PLAN = 1081;
  static constexpr int IDC_MASKING_PLAN = 1084;
  static constexpr int IDC_SCHEDULE = 1306;
  static constexpr int IDC_APPLY_STREAM_TO_ALL = 16359;
  static constexpr int kNameMax = 32;

  explicit CChannelInfoDlg(QWidget* parent = nullptr);

  // Shows the channel's row, or hides the page and forgets the channel (null).
  void ShowChannel(CDeviceBase* channel);
  // The tree whose node of the channel takes a new name (the owner's device tree).
  void SetDeviceTree(TBaseTree* tree) { m_tree = tree; }
  CDeviceBase* Channel() const { return m_channel; }

  void RefillCombos();
  void OnSave();
  // The refusal of a channel name beside the device's other channels: its caption, with its text;
  // 0 when the name passes.
  static int NameRefusal(const QString& name, const QStringList& otherNames, QString* text);
  void OnApplyStreamToAll();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool LoadChannel();
  void ShowRefusal(const QString& text, int caption);

  QImage m_background;
  CDeviceBase* m_channel = nullptr;
  TBaseTree* m_tree = nullptr;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_number = nullptr;
  QString m_channelId, m_devId;
  int m_protocol = 0, m_streamType = 0, m_schedule = 0;
  QComboBox* m_protocolCombo = nullptr;
  QComboBox* m_streamCombo = nullptr;
  QComboBox* m_motion = nullptr;
  QComboBox* m_input = nullptr;
  QComboBox* m_videoLoss = nullptr;
  QComboBox* m_masking = nullptr;
  QComboBox* m_scheduleCombo = nullptr;
};
