/*
 * Holds the one context that callers share, built on first use.
 */
#include "liveview/LiveViewContext.h"

TLiveViewContext& LiveViewContext() {
  static TLiveViewContext context;
  return context;
}
