#pragma once
// The colour page of the lower tab panel (dialog 144): brightness, contrast, saturation and hue
// of the selected window's channel, read from the device on a worker whenever the selection
// changes or the page shows, and written when a slider is released; a button restores the
// device's defaults.
//
// The reader never touches the widgets: it hands its values to the page through a posted message,
// and only the values of the last read started are taken. The page outlives its readers: its
// destructor waits for them, so none still calls a device that the cache is about to free.

#include "device/DeviceBase.h"
#include "platform/WindowMessages.h"

#include <QWidget>

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>

class CBitmapSlider;
class CIDevice;
class CPngButton;
class CShowStaic;

inline constexpr UINT WM_APPLY_VIDEO_PARAM = 2030;
inline constexpr DWORD kRightColour = 0x40;

// The slider ranges of the 80-byte range record of a type-64 device: 32-bit integers at bytes 8
// and 12 (brightness), 16 and 20 (hue), 24 and 28 (saturation), 32 and 36 (contrast); returned in
// the order brightness, contrast, saturation, hue. A range that is not within 0..255 or empty
// keeps 0..255.
using COLOUR_RANGES = std::array<std::pair<int, int>, 4>;
COLOUR_RANGES ColourRangesFromRecord(const unsigned char* record);

class CVideoSetDlg : public QWidget, public MessageTarget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 144;
  // The sliders in the order brightness, contrast, saturation, hue, and their images.
  static constexpr std::array<int, 4> kSliderIds = {1197, 1051, 1054, 1057};
  static constexpr std::array<int, 4> kImageIds = {1198, 1199, 1200, 1201};
  static constexpr int kDefaultId = 1064;
  static constexpr int kStartValue = 127, kFailedValue = 128;

  explicit CVideoSetDlg(QWidget* parent = nullptr);
  ~CVideoSetDlg() override;

  // Starts a read of the selected window's channel; 1 when one started.
  int ReRead();
  // Writes the four values to the selected window's channel; 1 on success.
  int Apply();
  // The device's defaults (button 1064).
  void RestoreDefaults();

  CBitmapSlider* Slider(int index) const { return m_sliders[size_t(index)]; }
  CPngButton* DefaultButton() const { return m_default; }
  int ValuesRead() const { return m_valuesRead; }
  // Reads started and not yet taken by the page (tests wait for them).
  int ReadsPending() const;
  // Reads started since the page was made.
  int ReadsStarted() const {
    std::lock_guard lock(m_read->mutex);
    return m_read->latest;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct READ {
    std::mutex mutex;
    int latest = 0; // the number of the last read started
    int pending = 0;
    int running = 0; // readers still talking to the device
    std::condition_variable finished;
    bool ok = false;
    bool ranged = false;
    COLOUR_RANGES ranges{};
    std::array<int, 4> values{};
  };
  void TakeRead(int number);
  void UpdateTips();

  std::array<CShowStaic*, 4> m_images{};
  std::array<CBitmapSlider*, 4> m_sliders{};
  CPngButton* m_default = nullptr;
  int m_valuesRead = 0;
  std::shared_ptr<READ> m_read = std::make_shared<READ>();
};
