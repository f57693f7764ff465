/*
 * Builds the about box on a two-column grid, fills its texts from the language table and then
 * fixes its size. The constructor does all of this in order: the widgets must exist before
 * OnInitDialog sets their texts, and the texts must be in place before the height is measured.
 */
#include "shell/AboutDlg.h"

#include "foundation/LanTable.h"
#include "shell/SplashWnd.h"
#include "widgets/SkinPalette.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kWidth = 460;

// Word wrap makes a label's height depend on its width, which the height calculation in the
// constructor relies on.
QLabel* wrappedLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  return label;
}
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CFramedDialog(parent) {
  auto* grid = new QGridLayout(this);
  // The caption's height is added to the top margin, so the first row starts 16 pixels below it.
  grid->setContentsMargins(20, kCaptionHeight + 16, 20, 16);
  grid->setVerticalSpacing(8);
  m_name = new QLabel(this);
  QFont nameFont = m_name->font();
  nameFont.setPixelSize(20);
  nameFont.setBold(true);
  m_name->setFont(nameFont);
  m_version = new QLabel(this);
  QPalette muted = m_version->palette();
  muted.setColor(QPalette::WindowText, QColor(SkinPalette::Muted));
  m_version->setPalette(muted);
  m_line = wrappedLabel(this);
  m_nameLabel = wrappedLabel(this);
  m_versionLabel = wrappedLabel(this);
  m_versionLabel->setPalette(muted);
  auto* ok = new QPushButton(this);
  ok->setMinimumWidth(90);
  m_ok = ok;
  grid->addWidget(m_name, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
  grid->addWidget(m_version, 0, 1, Qt::AlignRight | Qt::AlignBottom);
  grid->addWidget(m_line, 1, 0, 1, 2);
  grid->addWidget(m_nameLabel, 2, 0, 1, 2);
  grid->addWidget(m_versionLabel, 3, 0, 1, 2);
  grid->addWidget(ok, 4, 1, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ok->setDefault(true);
  OnInitDialog();
  // The width is fixed and the height follows the wrapped texts, so a longer translation gives a
  // taller box.
  setFixedSize(kWidth, grid->heightForWidth(kWidth));
}

BOOL CAboutDlg::OnInitDialog() {
  setWindowTitle(GetLanText(10002));
  // The cast holds because the constructor stores nothing but a QPushButton in m_ok.
  static_cast<QPushButton*>(m_ok)->setText(GetLanText(10293));
  m_line->setText(GetLanText(10005));
  m_nameLabel->setText(GetLanText(10003));
  m_versionLabel->setText(GetLanText(10004));
  m_name->setText(GetLanText(10001));
  // The version the installation carries, as the splash shows it.
  m_version->setText(CSplashWnd::ReadVersion());
  return TRUE;
}

QWidget* CAboutDlg::GetDlgItem(int id) const {
  switch (id) {
  case 1: return m_ok;
  case IDC_TEXT_LINE: return m_line;
  case IDC_PROGRAM_NAME: return m_name;
  case IDC_NAME_LABEL: return m_nameLabel;
  case IDC_VERSION_LABEL: return m_versionLabel;
  case IDC_VERSION: return m_version;
  default: return nullptr;
  }
}
