#pragma once
// The ZELK device SDK of the system's own devices and DVRs (types 64 and 16): connections,
// configuration blocks, server information, channels, firmware upgrade and device messages,
// over the simulated devices. The LAN search, network change and back-connect calls of the same
// SDK are in ZelkSearch.h, its voice codec in HiVoice.h.
//
// Every call returns 0 on success; a failure returns the reason as a DevsimError value (-2 login
// refused, -3 unreachable, -1 anything else). Texts are narrow (UTF-8) of at most kMaxSdkText
// bytes. A login handle is the one ZELK_OpenServer gave, or the one a logged-in device object
// reports with GetLoginHandle; ZELK_CloseServer closes only the former.
//
// Configuration blocks begin with their size in bytes, set by the caller. The kinds below have
// the meaning the callers give them; any other kind is a block the device keeps as it was set.

#include <cstddef>
#include <cstdint>

inline constexpr unsigned int ZELK_CFG_DEVICE_KIND = 0x20000;      // 168 bytes
inline constexpr unsigned int ZELK_CFG_CRUISE_INFO = 0x20428;      // 672 bytes, read only
inline constexpr unsigned int ZELK_CFG_PTZ_COMMAND = 0xA0100007;   // 80 bytes, write only
inline constexpr unsigned int ZELK_CFG_PTZ_PARAM_GET = 0x10000007; // 84 bytes
inline constexpr unsigned int ZELK_CFG_PTZ_PARAM_SET = 14;         // 84 bytes
// The configuration module's pass-through: a set block is the 12-byte header (int length, int
// argument, u16 command, u16 result) and the command's data, which the device keeps; a get block
// names the command in the same header and is answered with that data from its first byte.
inline constexpr unsigned int ZELK_CFG_MODULE_GET = 0x60001;
inline constexpr unsigned int ZELK_CFG_MODULE_SET = 0x60002;

inline constexpr int ZELK_DEVICE_KIND_SIZE = 168;
inline constexpr int ZELK_CRUISE_INFO_SIZE = 672;
inline constexpr int ZELK_PTZ_COMMAND_SIZE = 80;
inline constexpr int ZELK_PTZ_PARAM_SIZE = 84;
inline constexpr int ZELK_MODULE_HEADER_SIZE = 12; // int length, int argument, u16 command, u16
inline constexpr int ZELK_SERVER_INFO_SIZE = 212;

// Device message codes of the message callback; alarms carry the device-event codes (512...).
inline constexpr std::int32_t ZELK_MSG_UPGRADE_PROGRESS = 0x20000006; // value = percent
inline constexpr std::int32_t ZELK_MSG_UPGRADE_CLOSED = 0x20000009;   // value 0 installed

// A device message as the message callback receives it.
struct ZELK_MESSAGE {
  std::int32_t code = 0;
  std::int32_t channel = 0; // 0 the device
  std::int32_t active = 0;  // an alarm raised (1) or cleared (0)
  std::int32_t reserved[3] = {};
  std::int32_t value = 0; // the percentage of an upgrade progress
  std::int32_t reserved2 = 0;
};
static_assert(offsetof(ZELK_MESSAGE, value) == 24);

// The server information record: its size (212) set by the caller.
struct ZELK_SERVER_INFO {
  std::uint32_t size = ZELK_SERVER_INFO_SIZE;
  std::uint32_t typeCode = 0;
  std::uint32_t reserved = 0;
  char name[16] = {};       // NUL-terminated, cut to 15 bytes
  std::uint16_t number = 0; // the channel count
  std::uint16_t dataPort = 0;
  std::uint16_t httpPort = 0;
  std::uint8_t mac[6] = {};
  char firmware[32] = {};
  char model[32] = {};
  char p2pId[32] = {};
  std::uint8_t reserved2[76] = {};
};
static_assert(sizeof(ZELK_SERVER_INFO) == ZELK_SERVER_INFO_SIZE);
static_assert(offsetof(ZELK_SERVER_INFO, name) == 12 && offsetof(ZELK_SERVER_INFO, number) == 28);

using ZELK_MESSAGE_CALLBACK = int (*)(long handle, const ZELK_MESSAGE* message, void* user);

int ZELK_OpenServer(const char* host, int port, const char* user, const char* password,
                    long* handle);
int ZELK_CloseServer(long handle);
// Device messages of a connection go to the callback (null: none) on a thread of the SDK.
int ZELK_SetMessageEx(long handle, ZELK_MESSAGE_CALLBACK callback, void* user);
// Fills the block of a kind; a failure leaves the block as the caller prepared it. The cruise
// information and PTZ parameter blocks name their channel by its index (number - 1) at byte 4.
int ZELK_GetServerConfig(long handle, unsigned int kind, void* block, unsigned int size);
// A module pass-through block (ZELK_CFG_MODULE_SET) receives the result in its 16-bit field at 10.
int ZELK_SetServerConfig(long handle, unsigned int kind, void* block, unsigned int size);
int ZELK_GetServerInfo(long handle, ZELK_SERVER_INFO* info);
// Opens the main stream of a channel (index from 0); the other arguments are the module's.
int ZELK_OpenChannel(long handle, int channel, int reserved1, int reserved2, int mode, long module,
                     int reserved3, int reserved4, long* channelHandle);
int ZELK_CloseChannel(long channelHandle);
// Uploads the firmware file and blocks until the device has installed it (0) or failed; the
// progress comes through the message callback.
int ZELK_UpdateServer(long handle, const char* firmwarePath);
