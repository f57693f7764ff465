// A remote-control datagram from the network must parse or be dropped cleanly: never read past
// the bytes received, echo the path unchanged in the reply, and never pass a path with ".." or
// one outside the roots.
#include "liveview/RemoteCommand.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto command = ParseRemoteDatagram(datagram);
  if (!command)
    return 0;
  if (command->path.size() > kRemoteDatagramMax - 22 || command->path.contains('\0'))
    std::abort();
  const QByteArray reply = FormatRemoteReply(*command, true);
  if (!reply.contains("@" + command->path + "@1\n"))
    std::abort();
  const QStringList roots{QStringLiteral("/nonexistent-root/pics/")};
  const QString file = RemotePathBelowRoots(command->path, roots);
  if (!file.isEmpty() && (!file.startsWith(QStringLiteral("/nonexistent-root/pics/")) ||
                          file.split(u'/').contains(QStringLiteral(".."))))
    std::abort();
  return 0;
}
