// Base64 text from a peer (the HTTP service's authorization) must decode or fail cleanly: never
// read or write out of bounds, and whatever decodes must survive a round trip.
#include "foundation/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* text = reinterpret_cast<const char*>(data);
  const int length = int(size);
  QByteArray decoded;
  const bool ok = Base64Decode(QByteArrayView(text, length), &decoded);
  QByteArray again;
  if (ok && (!Base64Decode(Base64Encode(decoded), &again) || again != decoded))
    std::abort();

  // The buffer form with exactly the room it states: the sanitizer reports any step past it.
  std::vector<char> out(size_t(Base64DecodedSize(length)));
  const int n = Base64Decode(length, out.data(), text);
  if (n != (ok ? int(decoded.size()) : -1))
    std::abort();

  std::vector<char> encoded(size_t(Base64EncodedSize(length)));
  Base64Encode(text, length, encoded.data());
  return 0;
}
