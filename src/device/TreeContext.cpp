/*
 * Built on the first call; C++ makes that initialisation thread-safe.
 */
#include "device/TreeContext.h"

TTreeContext& TreeContext() {
  static TTreeContext context;
  return context;
}
