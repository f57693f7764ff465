#include "users/UserRegister.h"

#include "foundation/DebugTrace.h"
#include "platform/WinTypes.h"

int CUserRegister::DoModal() {
  DebugTrace(u"Start-up: registration step (no registration dialog yet)\n");
  return IDOK;
}
