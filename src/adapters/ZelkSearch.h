#pragma once
// The LAN search, network change and back-connect calls of the ZELK device SDK, over the
// simulated devices (the search endpoint of DevsimDevice::SetSearchEndpoint).
//
// Callbacks come on threads of the SDK. A search or listener is stopped by its stop call, which
// waits for a callback that is running unless the callback itself asks. Results: 0 on success,
// else a DevsimError value.

// One search answer: the 108-byte search packet (DevsimSearch.h, kZelkPacketSize; a shorter
// answer is padded with zeros). Returns 0 when it took the packet.
using ZELK_SEARCH_CALLBACK = int (*)(void* packet, void* reserved, void* user);
// One device calling in: its back-connect record (kBackConnectSize bytes, a shorter one padded).
using ZELK_BACKCONNECT_CALLBACK = int (*)(void* record, void* user);

// Searches the VEZIDIVU devices and DVRs for a few seconds, one callback an answer. Each user
// value has a search of its own: a new call starts that one over, and a null callback stops it
// (with a null user value too, every search).
int ZELK_SearchServerEx(ZELK_SEARCH_CALLBACK callback, void* user);
// Sends a 76-byte network record (kNetRecordSize) to the device whose MAC it holds: flag 1 sets
// the record's settings, flag 0 resets the device to its factory settings. 0 when the device
// took them; it then restarts on its new address and ports.
int ZELK_ModifyNewWork(void* record, int flag);
// Listens on a loopback TCP port for devices calling in. Every user value that listens on the
// port gets each record; starting on another port replaces the running listener.
int ZELK_StartBackConnectListenEx(ZELK_BACKCONNECT_CALLBACK callback, void* user,
                                  unsigned short port);
// Ends every user's listening.
int ZELK_StopBackConnectListen();
// Ends the listening of one user value; the port closes when no user listens any more.
int ZELK_StopBackConnectListenEx(void* user);
