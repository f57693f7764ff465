#pragma once
// The recorders' configuration control (DVROCX): told the recorder's address, then the login,
// it logs in to the recorder and shows its settings.

#include "devadmin/DeviceSetupForm.h"

class CDvrOcx : public CDeviceSetupForm {
  Q_OBJECT

public:
  static constexpr int kControlId = 12553;

  explicit CDvrOcx(QWidget* parent = nullptr) : CDeviceSetupForm(parent) {}

  // Member 3: the recorder's address. Always 0.
  long SetServer(const QString& host, quint16 port);
  // Member 5: logs in and reads the settings; 0 when the login is on its way, else -1 (the page
  // says later when the recorder refuses it).
  long Login(const QString& user, const QString& password);
  // Member 6: the interface language (kind 1, the control's language code). Always 0.
  long SetLanguage(long kind, long code);

private:
  QString m_host;
  quint16 m_port = 0;
};

// The control's language code for a language index; -1 for an index it has no code for.
int DvrOcxLanguageCode(int language);
