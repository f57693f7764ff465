#pragma once
// The batch add of the wizard's search page: every checked row of the result list becomes a
// device through the one road of a device addition, after the default login of its kind was
// proved. A device outside the PC's subnet is moved into it only when the operator agrees and
// the new address was found free; it is added by a later batch, once a search lists it there.
// A device that refuses the default login goes to the correction dialog. Every row not added is
// told, and the batch ends with a notice naming every checked row's fate.
//
// Probes, the address check and the network change run on a worker behind a busy note.

#include "devadmin/AddSummary.h"
#include "wizard/SetupWizardManualAddServer.h"
#include "wizard/WizardAddRules.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class CIDevice;
class CSetupWizardSearchDev;
struct SearchRowExtra;

struct BATCH_ADD_HOOKS {
  // The PC's addresses; the machine's own by default.
  std::function<QStringList()> localAddresses;
  // Whether a device's address is in the PC's network (by the PC's addresses by default).
  std::function<bool(const QString& ip)> inNetwork;
  // Whether something answers at an address (an echo by default).
  std::function<bool(const QString& ip)> addressInUse;
  // Asks the operator whether the device at from may take the address to.
  std::function<bool(const QString& from, const QString& to)> confirmMove;
  // The default login of a found device: ok and the library's code.
  std::function<MANUAL_PROBE_RESULT(const WizardLoginRule&, const QString& host, int port,
                                    const QString& serviceAddress)>
      probe;
};

class CWizardBatchAdd {
public:
  explicit CWizardBatchAdd(CSetupWizardSearchDev* page);
  ~CWizardBatchAdd();

  void Run();
  // The correction dialog, once a refused login has opened it.
  CSetupWizardManualAddServer* CorrectionDialog() const { return m_correction; }

  BATCH_ADD_HOOKS hooks;

private:
  enum class Next { Row, End };
  Next VisitRow(int row);
  Next MoveIntoSubnet(const QString& ip, const SearchRowExtra& extra);
  Next AddFound(int row, const FOUND_DEVICE_PLAN& plan, const QString& host);
  Next AfterAdd(int row, const CIDevice& added);
  void HandToCorrection(int row, const QString& kind, const FOUND_DEVICE_PLAN& plan,
                        const QString& host);
  void Info(const QString& text);
  // What became of the row being visited, for the batch's closing notice.
  ROW_FATE m_fate;

  CSetupWizardSearchDev* m_page;
  QPointer<CSetupWizardManualAddServer> m_correction;
};
