#pragma once
// CUserRegister: the first-administrator registration that start-up runs when the database has
// no user. A modal run ends with IDOK once the administrator is registered and is the current
// user of the application, or with IDCANCEL, after which start-up ends.
//
// The dialog itself is not built yet: a run registers nobody and ends with IDOK, so start-up
// goes on without a user and without rights.

#include <QString>

class CUserRegister {
public:
  CUserRegister() = default;

  int DoModal();

  QString m_strUserName; // the registered name after IDOK
};
