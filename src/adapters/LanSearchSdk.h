#pragma once
// The LAN searches of the IP-camera libraries over the simulated devices: NetSDKDLL (A3 cameras,
// type 18), zlnetsdk (A5, type 20) and NetSDK (A6, type 22). Each hands its callers the records
// of its own layout (DevsimSearch.h makes them); a record of the wrong size is not handed on.
//
// NetSDKDLL keeps a search running between IP_NET_DVR_StartSearchIPC and
// IP_NET_DVR_StopSearchIPC, probing every second and collecting each camera (by MAC) once; the
// library must be started with IP_NET_DVR_Init, and IP_NET_DVR_Cleanup stops it. Starting and
// stopping twice is harmless. Results: 0 on success, else a DevsimError value.
// The other two run one search in their caller's thread.

#include <cstddef>
#include <cstdint>

// The camera record of the NetSDKDLL search (2780 bytes).
struct IPC_SEARCH_INFO {
  std::uint8_t reserved[2480];
  std::uint32_t dataPort;
  std::uint32_t httpPort;
  char mac[260]; // NUL-terminated text
  char ip[32];   // NUL-terminated text
};
static_assert(sizeof(IPC_SEARCH_INFO) == 2780 && offsetof(IPC_SEARCH_INFO, mac) == 2488 &&
              offsetof(IPC_SEARCH_INFO, ip) == 2748);

int IP_NET_DVR_Init();
int IP_NET_DVR_Cleanup();
int IP_NET_DVR_StartSearchIPC();
int IP_NET_DVR_StopSearchIPC();
// Cameras found since the search started.
int IP_NET_DVR_GetSearchIPCCount();
int IP_NET_DVR_GetIPCInfo(int index, IPC_SEARCH_INFO* info);

inline constexpr int ZLNET_RECORD_SIZE = 156;
inline constexpr int NETSDK_RECORD_SIZE = 144;

// Searches for waitMs and writes the whole records that fit into buffer; length receives their
// bytes. Non-zero when at least one record was written.
int ZLNET_SearchDevice(char* buffer, int bufferSize, int* length, int waitMs, int reserved);
int NETSDK_SearchDevice(char* buffer, int bufferSize, int* length, int waitMs);
