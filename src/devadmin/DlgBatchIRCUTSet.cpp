/*
 * Builds the IR-cut page: a mode list and its labels go into the control area of the base page,
 * which owns the run. When the base page starts a run, MakeCommand turns the chosen list position
 * into the command sent to each camera.
 */
#include "devadmin/DlgBatchIRCUTSet.h"

#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

TDlgBatchIRCUTSet::TDlgBatchIRCUTSet(QWidget* parent) : TDlgBatchPage(parent) {
  setObjectName(QStringLiteral("TDlgBatchIRCUTSet"));
  auto* label = CreateControl<QLabel>(Controls(), 16135);
  label->setText(GetLanText(11166));
  m_mode = CreateControl<QComboBox>(Controls(), IDC_MODE);
  // The items go in mode order because the index is sent as it stands: the third entry goes out as
  // mode 2.
  for (int text : kModeTexts)
    m_mode->addItem(GetLanText(text));
  m_mode->setCurrentIndex(0);
  auto* results = CreateControl<QLabel>(Controls(), 16136);
  results->setText(GetLanText(11171));
  auto* grid = new QGridLayout(Controls());
  grid->setContentsMargins(0, 0, 0, 4);
  grid->addWidget(label, 0, 0);
  grid->addWidget(m_mode, 0, 1);
  grid->setColumnStretch(2, 1);
  grid->addWidget(results, 1, 0, 1, 3);
}

// The mode is taken when OK is pressed: the worker never asks the page.
CBatchWorker::Command TDlgBatchIRCUTSet::MakeCommand() {
  const int mode = m_mode->currentIndex();
  return [mode](const CAMERA_LOGIN& camera) {
    return SetIRcutMode(camera, mode, kBatchCommandMs);
  };
}
