/*
 * Serves the ZELK calls by turning C strings and raw byte blocks into requests on a DevsimSession,
 * which SdkConnections finds from the login handle. Configuration calls pass through ReadBlock or
 * WriteBlock, which choose by kind between cruise operations and values stored under text keys.
 * Opened channels get handles of their own in a table guarded by a mutex, and each entry keeps the
 * login it came from. A login must therefore be opened first, and its handle is looked up anew in
 * every later call.
 */
#include "adapters/ZelkSdk.h"

#include "adapters/DevsimSearch.h"
#include "adapters/SdkConnections.h"
#include "adapters/SdkText.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

using namespace devsim;

namespace {

constexpr int kUpgradeWaitMs = 120000;
// Put at byte 40 of the block that DefaultPtzParams answers.
constexpr std::uint8_t kDefaultPtzSpeed = 5;
// Both PTZ parameter kinds use this key. The set kind is 14, for which KindKey would give "0xe",
// so without a common key a read would not find what was written.
const QString kPtzParamKey = QStringLiteral("0x10000007");

// The ZELK command codes of the PTZ command block and the cruise operations they name.
struct CruiseCommand {
  std::int32_t command;
  CruiseOp op;
};
// WriteBlock searches this table; a code that is not in it, such as 26, is answered with
// Unsupported.
constexpr CruiseCommand kCruiseCommands[] = {{24, CruiseOp::AddPoint},
                                             {25, CruiseOp::DeletePoint},
                                             {27, CruiseOp::ChangePoint},
                                             {28, CruiseOp::Start},
                                             {29, CruiseOp::Stop}};

// Copies the bytes because a caller's block need not be aligned for an int. Nothing is checked
// here: offset + 4 must lie within the block.
std::int32_t GetI32(const void* block, int offset) {
  std::int32_t v;
  std::memcpy(&v, static_cast<const char*>(block) + offset, sizeof v);
  return v;
}

// Overwrites four bytes in place and does not grow the array, so it must already have its full
// size.
void PutI32(QByteArray& bytes, int offset, std::int32_t v) {
  std::memcpy(bytes.data() + offset, &v, sizeof v);
}

std::uint16_t GetU16(const void* block, int offset) {
  std::uint16_t v;
  std::memcpy(&v, static_cast<const char*>(block) + offset, sizeof v);
  return v;
}

// Used after a session call has failed. If the session recorded no error, Failed is returned, so
// that the failure does not reach the caller as success.
int ErrorOf(const DevsimSession& session) {
  const int error = session.GetLastError();
  return error != DevsimError::Ok ? error : DevsimError::Failed;
}

// Lower-case hex without padding: kind 0x20000 becomes "0x20000".
QString KindKey(unsigned int kind) { return QStringLiteral("0x%1").arg(kind, 0, 16); }

// The command in decimal, so 300 becomes "module:300"; the prefix keeps these keys apart from
// those of KindKey.
QString ModuleKey(std::uint16_t command) { return QStringLiteral("module:%1").arg(command); }

// The channel number of a block that names its channel by index at byte 4.
int ChannelOfBlock(const void* block, unsigned int size) {
  // Index 0 is channel 1. Blocks of 4 to 7 bytes pass the size check of the public calls but hold
  // no index, so they also mean channel 1.
  return size >= 8 ? GetI32(block, 4) + 1 : 1;
}

// One stored value of a channel's configuration; false when the device has none.
bool Fetch(DevsimSession& session, int channel, const QString& key, QByteArray* value) {
  ConfigValues values;
  if (!session.GetConfig(channel, {key}, &values))
    return false;
  for (const auto& [k, v] : values.entries)
    if (k == key) {
      *value = v;
      return true;
    }
  // The request succeeded but brought no such key. ReadBlock tells this from a failed request by
  // the session's last error being Ok.
  return false;
}

bool Store(DevsimSession& session, int channel, const QString& key, const QByteArray& value) {
  return session.SetConfig(ConfigValues{std::uint8_t(channel), {{key, value}}});
}

// Lays out a 12-byte head and then one 132-byte entry a path: 4 bytes left zero and 4 bytes for
// each point. The 672 bytes have room for five entries of 32 points.
QByteArray CruiseInfoBlock(const CruiseState& state, int channel) {
  QByteArray block(ZELK_CRUISE_INFO_SIZE, '\0');
  PutI32(block, 0, ZELK_CRUISE_INFO_SIZE);
  PutI32(block, 4, channel - 1);
  block[8] = char(state.cruising);
  block[9] = char(state.path);
  for (int path = 0; path < kCruisePaths; ++path) {
    // Path 1 begins at 12 + 132 = 144, and its point 2 at 144 + 4 + 8 = 156.
    const int entry = 12 + 132 * path;
    const auto& points = state.paths[size_t(path)];
    // Points beyond kCruisePoints are left out, since they would run into the next path's entry;
    // unused places stay zero.
    for (int i = 0; i < points.size() && i < kCruisePoints; ++i) {
      const int at = entry + 4 + 4 * i;
      block[at] = char(i);
      block[at + 1] = char(points[i].preset);
      block[at + 2] = char(points[i].dwell);
      block[at + 3] = char(points[i].speed);
    }
  }
  return block;
}

QByteArray DefaultPtzParams(int channel) {
  QByteArray block(ZELK_PTZ_PARAM_SIZE, '\0');
  PutI32(block, 0, ZELK_PTZ_PARAM_SIZE);
  PutI32(block, 4, channel - 1);
  block[40] = char(kDefaultPtzSpeed);
  return block;
}

// The block a read of a kind answers; false with the session's error.
bool ReadBlock(DevsimSession& session, unsigned int kind, const void* request, unsigned int size,
               QByteArray* out) {
  // The answer goes to out and not into the request, so a failed read leaves the caller's block
  // untouched.
  switch (kind) {
  case ZELK_CFG_CRUISE_INFO: {
    const int channel = ChannelOfBlock(request, size);
    CruiseState state;
    if (!session.GetCruise(channel, &state))
      return false;
    *out = CruiseInfoBlock(state, channel);
    return true;
  }
  case ZELK_CFG_PTZ_PARAM_GET: {
    const int channel = ChannelOfBlock(request, size);
    if (!Fetch(session, channel, kPtzParamKey, out)) {
      if (session.GetLastError() != DevsimError::Ok)
        return false;
      *out = DefaultPtzParams(channel); // never set: the device's defaults
    }
    return true;
  }
  case ZELK_CFG_MODULE_GET: {
    // The request's header names the module's command; the answer is the block of that command
    // as the module last set it (zeros when it never did), size bytes from the block's start.
    if (size < unsigned(ZELK_MODULE_HEADER_SIZE))
      return false;
    // Stays empty when the module never set the command, and is then filled up with zeros. Data is
    // padded or cut to exactly size bytes: 6 stored bytes read with size 20 are followed by 14
    // zeros.
    QByteArray data;
    if (!Fetch(session, 0, ModuleKey(GetU16(request, 8)), &data) &&
        session.GetLastError() != DevsimError::Ok)
      return false;
    *out = data.leftJustified(qsizetype(size), '\0', true);
    return true;
  }
  // Other kinds belong to the device as a whole, channel 0. One that was never set has no default
  // and ends as Failed through ErrorOf.
  default: return Fetch(session, 0, KindKey(kind), out);
  }
}

int WriteBlock(DevsimSession& session, unsigned int kind, void* block, unsigned int size) {
  const QByteArray bytes(static_cast<const char*>(block), qsizetype(size));
  switch (kind) {
  case ZELK_CFG_PTZ_COMMAND: {
    // Bytes up to 19 are read below, so a shorter block must be refused first.
    if (size < unsigned(ZELK_PTZ_COMMAND_SIZE))
      return DevsimError::Failed;
    const std::int32_t command = GetI32(block, 8);
    for (const CruiseCommand& c : kCruiseCommands) {
      if (c.command != command)
        continue;
      const auto* b = static_cast<const std::uint8_t*>(block);
      // The values follow the field order of CruiseRequest. The channel index becomes a number
      // from 1, and the int at byte 12 is narrowed to one byte.
      const CruiseRequest request{std::uint8_t(GetI32(block, 4) + 1),
                                  c.op,
                                  std::uint8_t(GetI32(block, 12)),
                                  b[16],
                                  b[17],
                                  b[18],
                                  b[19]};
      return session.Cruise(request) ? 0 : ErrorOf(session);
    }
    return DevsimError::Unsupported;
  }
  case ZELK_CFG_PTZ_PARAM_SET:
    // The whole block is kept, its size and channel index included, so a later read gives it back
    // as it was set.
    return Store(session, ChannelOfBlock(block, size), kPtzParamKey, bytes) ? 0 : ErrorOf(session);
  case ZELK_CFG_MODULE_SET: {
    if (size < unsigned(ZELK_MODULE_HEADER_SIZE))
      return DevsimError::Failed;
    // Only the data after the 12-byte header is stored, because a read answers from the data's
    // first byte.
    if (!Store(session, 0, ModuleKey(GetU16(block, 8)), bytes.mid(ZELK_MODULE_HEADER_SIZE)))
      return ErrorOf(session);
    // Bytes 10 and 11 are cleared only after the store succeeded; on a failure they keep what the
    // caller put there.
    std::memset(static_cast<char*>(block) + 10, 0, 2); // the module's result: done
    return 0;
  }
  default: return Store(session, 0, KindKey(kind), bytes) ? 0 : ErrorOf(session);
  }
}

// Channels opened with ZELK_OpenChannel.
struct OpenChannel {
  // The handle and not the session, so that an open channel does not keep a closed connection
  // alive.
  long login = 0;
  int channel = 0;
};
std::mutex g_channelsMutex;
std::map<long, OpenChannel> g_channels;
// Starts at 1, because ZELK_OpenChannel writes 0 when it fails.
std::atomic<long> g_nextChannel{1};

} // namespace

int ZELK_OpenServer(const char* host, int port, const char* user, const char* password,
                    long* handle) {
  QString h, u, p;
  if (!handle)
    return DevsimError::Failed;
  *handle = 0;
  // The range is tested while port is still an int: cast to 16 bits, 65537 would become 1.
  if (!FromSdkText(host, &h) || !FromSdkText(user, &u) || !FromSdkText(password, &p) || port < 1 ||
      port > 65535)
    return DevsimError::Failed;
  int error = DevsimError::Ok;
  *handle = SdkConnections::Open(h, std::uint16_t(port), u, p, {64, 16}, &error);
  return *handle ? 0 : error;
}

int ZELK_CloseServer(long handle) {
  return SdkConnections::Remove(handle, true) ? 0 : DevsimError::NotLoggedIn;
}

int ZELK_SetMessageEx(long handle, ZELK_MESSAGE_CALLBACK callback, void* user) {
  SdkConnections::Listener listener;
  // With a null callback the listener stays empty, which ends the messages.
  if (callback)
    listener = [handle, callback, user](const Event& e) {
      // Lives on the stack of this call, so the callback must copy what it wants to keep. Its
      // return value is ignored.
      ZELK_MESSAGE message;
      message.code = std::int32_t(e.code);
      message.channel = e.channel;
      message.active = e.active;
      message.value = e.value;
      callback(handle, &message, user);
    };
  return SdkConnections::SetListener(handle, std::move(listener)) ? 0 : DevsimError::NotLoggedIn;
}

int ZELK_GetServerConfig(long handle, unsigned int kind, void* block, unsigned int size) {
  // The shared pointer keeps the session alive to the end of the call, even if another thread
  // closes the handle meanwhile.
  const std::shared_ptr<DevsimSession> session = SdkConnections::Session(handle);
  if (!session)
    return DevsimError::NotLoggedIn;
  if (!block || size < 4)
    return DevsimError::Failed;
  QByteArray bytes;
  if (!ReadBlock(*session, kind, block, size, &bytes))
    return ErrorOf(*session);
  if (bytes.size() > qsizetype(size))
    return DevsimError::Failed; // the caller's block is too small: left as it was
  // An answer shorter than the block replaces only its first bytes; the rest stays as the caller
  // left it.
  std::memcpy(block, bytes.constData(), size_t(bytes.size()));
  return 0;
}

int ZELK_SetServerConfig(long handle, unsigned int kind, void* block, unsigned int size) {
  const std::shared_ptr<DevsimSession> session = SdkConnections::Session(handle);
  if (!session)
    return DevsimError::NotLoggedIn;
  if (!block || size < 4 || size > unsigned(kMaxConfigValue))
    return DevsimError::Failed;
  return WriteBlock(*session, kind, block, size);
}

int ZELK_GetServerInfo(long handle, ZELK_SERVER_INFO* info) {
  const std::shared_ptr<DevsimSession> session = SdkConnections::Session(handle);
  if (!session)
    return DevsimError::NotLoggedIn;
  // The caller sets the size before the call. The record is cleared only once the device has
  // answered, so a failure leaves it as it was.
  if (!info || info->size != ZELK_SERVER_INFO_SIZE)
    return DevsimError::Failed;
  DeviceInfo device;
  if (!session->GetDeviceInfo(&device))
    return ErrorOf(*session);
  *info = ZELK_SERVER_INFO{};
  info->typeCode = device.typeCode;
  // Cuts the text to one byte less than the field; the record was zeroed before, which supplies
  // the closing NUL.
  auto copy = [](char* field, size_t fieldSize, const QString& text) {
    const QByteArray bytes = text.toUtf8().left(qsizetype(fieldSize) - 1);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
  };
  copy(info->name, sizeof info->name, device.name);
  copy(info->firmware, sizeof info->firmware, device.firmware);
  copy(info->model, sizeof info->model, device.model);
  copy(info->p2pId, sizeof info->p2pId, device.p2pId);
  info->number = device.channels;
  info->dataPort = device.dataPort;
  info->httpPort = device.httpPort;
  const QByteArray mac = MacBytes(device.mac);
  std::memcpy(info->mac, mac.constData(), sizeof info->mac);
  return 0;
}

int ZELK_OpenChannel(long handle, int channel, int, int, int, long, int, int, long* channelHandle) {
  const std::shared_ptr<DevsimSession> session = SdkConnections::Session(handle);
  if (!channelHandle)
    return DevsimError::Failed;
  *channelHandle = 0;
  if (!session)
    return DevsimError::NotLoggedIn;
  // The stream opens before a handle is given out, so a refused channel leaves no entry in the
  // table.
  if (!session->OpenStream(channel + 1, StreamKind::Main))
    return ErrorOf(*session);
  const long opened = g_nextChannel++;
  std::lock_guard lock(g_channelsMutex);
  g_channels[opened] = OpenChannel{handle, channel + 1};
  *channelHandle = opened;
  return 0;
}

int ZELK_CloseChannel(long channelHandle) {
  OpenChannel opened;
  {
    // The entry is taken out under the lock and the stream closed after it, so other channel calls
    // need not wait for the device. The handle is used up even if closing the stream fails.
    std::lock_guard lock(g_channelsMutex);
    auto it = g_channels.find(channelHandle);
    if (it == g_channels.end())
      return DevsimError::Failed;
    opened = it->second;
    g_channels.erase(it);
  }
  const std::shared_ptr<DevsimSession> session = SdkConnections::Session(opened.login);
  if (!session)
    return 0; // the connection has gone, and its streams with it
  return session->CloseStream(opened.channel, StreamKind::Main) ? 0 : ErrorOf(*session);
}

int ZELK_UpdateServer(long handle, const char* firmwarePath) {
  QString path;
  // The login is checked before the file is read; here an unknown handle gives Failed, not
  // NotLoggedIn.
  if (!FromSdkText(firmwarePath, &path) || !SdkConnections::Session(handle))
    return DevsimError::Failed;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > qint64(kMaxFirmware))
    return DevsimError::Failed;
  const QByteArray firmware = file.readAll();
  // A short read is refused, so that part of a firmware file is not sent.
  if (firmware.size() != file.size())
    return DevsimError::Failed;
  // Blocks the calling thread while it waits; the device is given the file's name without its
  // folder.
  return SdkConnections::Upgrade(handle, firmware, QFileInfo(path).fileName(), kUpgradeWaitMs)
             ? 0
             : DevsimError::Failed;
}
