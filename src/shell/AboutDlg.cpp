#include "shell/AboutDlg.h"

#include "foundation/LanTable.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  auto* grid = new QGridLayout(this);
  m_nameLabel = new QLabel(this);
  m_name = new QLabel(this);
  m_versionLabel = new QLabel(this);
  m_version = new QLabel(this);
  m_line = new QLabel(this);
  auto* ok = new QPushButton(this);
  m_ok = ok;
  grid->addWidget(m_nameLabel, 0, 0);
  grid->addWidget(m_name, 0, 1);
  grid->addWidget(m_versionLabel, 1, 0);
  grid->addWidget(m_version, 1, 1);
  grid->addWidget(m_line, 2, 0, 1, 2);
  grid->addWidget(ok, 3, 1, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ok->setDefault(true);
  OnInitDialog();
}

BOOL CAboutDlg::OnInitDialog() {
  setWindowTitle(GetLanText(10002));
  static_cast<QPushButton*>(m_ok)->setText(GetLanText(10293));
  m_line->setText(GetLanText(10005));
  m_nameLabel->setText(GetLanText(10003));
  m_versionLabel->setText(GetLanText(10004));
  m_name->setText(GetLanText(10001));
  // The program's version stands in for the file version of the original's resource.
  m_version->setText(QCoreApplication::applicationVersion());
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
