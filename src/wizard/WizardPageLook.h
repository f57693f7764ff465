#pragma once
// What the wizard's pages share: the page size, the captions of the wizard's three steps with
// their marks, and labels and group boxes named by their template ids.

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;

inline constexpr int kWizardPageWidth = 760;
inline constexpr int kWizardPageHeight = 480;

// The three step captions (11281 to 11283) with a mark before each: bitmap 1731 for a step
// reached, 1730 for one not yet reached.
void AddWizardSteps(QWidget* page, int stepsReached);
QLabel* MakeWizardLabel(QWidget* page, int id, int textId, const QRect& place);
QGroupBox* MakeWizardGroup(QWidget* page, int id, int textId, const QRect& place);
