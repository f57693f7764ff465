/*
 * Shows a tour of four pictures, chosen by the dots below the picture area. The folder is fixed
 * once, at construction, from the install language or else the locale. A timer loads the first
 * picture shortly after construction, and RestartTour arms it again. Dots and timer both end in
 * ShowPicture, which stores the picture that painting draws.
 */
#include "wizard/SetupWizardPicShowDlg.h"

#include "foundation/UiLanguage.h"
#include "platform/Folders.h"
#include "widgets/DialogLook.h"
#include "widgets_aux/ImageButton.h"
#include "wizard/WizardPageLook.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
constexpr UINT kDotBitmap = 1737;
constexpr UINT kDotHighlighted = 1738;
constexpr int kDotSide = 16;
} // namespace

// The folder ends in a slash because ShowPicture appends the file name directly. An empty result
// marks a language without pictures, which TourLanguageValue uses as its test.
QString WizardPictureFolder(const QString& langValue) {
  static const std::pair<const char*, const char*> kFolders[] = {{"2052", "Wizard/cn/"},
                                                                 {"1033", "Wizard/en/"},
                                                                 {"1046", "Wizard/ptg/"},
                                                                 {"1049", "Wizard/ru/"}};
  for (const auto& [value, folder] : kFolders)
    if (langValue == QLatin1String(value))
      return QLatin1String(folder);
  return QString();
}

QString TourLanguageValue() {
  QString lang;
  // The value returned has a folder in each case: an installed value without one is passed over,
  // and an unlisted locale language falls back to 1033.
  if (ReadInstallLanguageValue(&lang) && !WizardPictureFolder(lang).isEmpty())
    return lang;
  switch (QLocale().language()) {
  case QLocale::Chinese: return QStringLiteral("2052");
  case QLocale::Portuguese: return QStringLiteral("1046");
  case QLocale::Russian: return QStringLiteral("1049");
  default: return QStringLiteral("1033");
  }
}

CSetupWizardPicShowDlg::CSetupWizardPicShowDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(IDD));
  resize(kWizardPageWidth, kWizardPageHeight);
  auto* area = CreateControl<QWidget>(this, 16252);
  area->setGeometry(kPictureArea);
  area->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_folder = WizardPictureFolder(TourLanguageValue());
  const int left = kPictureArea.center().x() - 2 * (kDotSide + 12);
  for (int k = 0; k < 4; ++k) {
    m_dots[k] = CreateControl<CImageButton>(this, kDotIds[k]);
    m_dots[k]->SetFlatLook(true);
    m_dots[k]->setFocusPolicy(Qt::NoFocus);
    // Buttons are 24 wide and 40 apart from left edge to left edge, so they start at left, left +
    // 40, left + 80 and left + 120.
    m_dots[k]->setGeometry(left + k * (kDotSide + 24), kPictureArea.bottom() + 18, kDotSide + 8,
                           kDotSide + 8);
    connect(m_dots[k], &QPushButton::clicked, this, [this, k] { ShowPicture(k + 1); });
  }
  for (int k = 0; k < 4; ++k) {
    m_highlighted[k] = k == 0;
    m_dots[k]->SetBitmapFromResource(k == 0 ? kDotHighlighted : kDotBitmap);
  }
  m_firstPicture.start(100, this);
}

QWidget* CSetupWizardPicShowDlg::GetDlgItem(int id) const { return GetControl(this, id); }

// Dots are counted from 1 to 4 as in ShowPicture, and k must lie in that range; the array starts
// at 0.
bool CSetupWizardPicShowDlg::IsDotHighlighted(int k) const { return m_highlighted[k - 1]; }

void CSetupWizardPicShowDlg::RestartTour() { m_firstPicture.start(70, this); }

void CSetupWizardPicShowDlg::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_firstPicture.timerId())
    return QWidget::timerEvent(event);
  // The timer would repeat until stopped; stopping it here makes it a single shot.
  m_firstPicture.stop();
  ShowPicture(1);
}

void CSetupWizardPicShowDlg::ShowPicture(int k) {
  for (int dot = 1; dot <= 4; ++dot) {
    m_highlighted[dot - 1] = dot == k;
    m_dots[dot - 1]->SetBitmapFromResource(dot == k ? kDotHighlighted : kDotBitmap);
  }
  const QImage picture(Folders::FindFile(m_folder + QStringLiteral("Pic%1.bmp").arg(k)));
  // A picture that cannot be loaded leaves the previous one and m_shown as they were, though the
  // dots have already changed.
  if (picture.isNull())
    return;
  m_picture = picture;
  m_shown = k;
  update();
}

// The picture stretched over the area less 32 pixels of its width, as the page always drew it;
// painted again whenever the page is, so that a covered page comes back whole.
void CSetupWizardPicShowDlg::paintEvent(QPaintEvent*) {
  if (m_picture.isNull())
    return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect area = kPictureArea.normalized();
  painter.drawImage(QRect(area.topLeft(), QSize(area.width() - 32, area.height())), m_picture);
}
