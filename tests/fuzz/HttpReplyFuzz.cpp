// Replies of HTTP peers (the information platform, cameras) are outside input: whatever bytes
// arrive, in whatever pieces, reading and parsing them must stay inside every buffer.
#include "foundation/HttpPost.h"
#include "foundation/HttpSocket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Hands out the input in pieces of the sizes its first byte picks, then reports the end.
ByteSource piecesOf(const std::uint8_t* data, std::size_t size) {
  const int piece = size > 0 ? data[0] % 7 + 1 : 1;
  auto at = std::make_shared<std::size_t>(size > 0 ? 1 : 0);
  return [=](char* buffer, int room) {
    const int n = int(std::min<std::size_t>({std::size_t(piece), std::size_t(room), size - *at}));
    std::memcpy(buffer, data + *at, std::size_t(n));
    *at += std::size_t(n);
    return n;
  };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteBuffer header, body;
  const ByteSource read = piecesOf(data, size);
  if (ReadPostReplyHeader(read, &header) && ReadPostReplyBody(read, &body)) {
    if (header.Size() > kMaxReplyHeader || body.Size() > kMaxReplyBody)
      std::abort();
    IsOwnPlatformReply(header.Bytes(), body.Bytes());
  }

  std::vector<char> stored(CHttpSocket::kHeaderMax);
  const int length = ReadResponseHeader(piecesOf(data, size), stored.data(), int(stored.size()));
  if (length < 0 || length > CHttpSocket::kHeaderMax)
    std::abort();
  stored.resize(std::size_t(length)); // exactly the header: the sanitizer sees any step past it
  StatusCodeOf(stored.data(), length);
  char value[8];
  if (ContentLengthTextOf(stored.data(), length, value, sizeof value) > int(sizeof value))
    std::abort();
  std::vector<char> line(16);
  int position = 0;
  for (int i = 0; i <= length && NextHeaderLine(stored.data(), length, &position, line.data(),
                                                int(line.size())) >= 0;
       ++i) {
  }
  return 0;
}
