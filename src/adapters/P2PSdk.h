#pragma once
// The P2P libraries over the simulated P2P devices: TUTK (VornIOTC_*, type 128) and Glnk
// (VornGlnk_*, LT P2P, type 288). A device is named by its P2P id, which the library looks up at
// the search endpoint (DevsimDevice::SetSearchEndpoint) before it logs in.
//
// The TUTK library must be started (VornIOTC_Init, then VornIOTC_AVInit with the number of
// connections it may carry) before VornIOTC_OpenServer; VornIOTC_AVUnInit closes what is open
// and VornIOTC_UnInit stops it. Starting and stopping twice is harmless.
// Results: 0 on success, else a DevsimError value (-2 refused, -3 not online or unreachable).

int VornIOTC_Init();
int VornIOTC_AVInit(int maxConnections);
int VornIOTC_AVUnInit();
int VornIOTC_UnInit();
// timeoutSeconds: how long the id is looked for (1 to 30).
int VornIOTC_OpenServer(const char* p2pId, const char* user, const char* password,
                        int timeoutSeconds, long* handle);
int VornIOTC_CloseServer(long handle);

int VornGlnk_OpenServer(const char* p2pId, const char* user, const char* password, long* handle);
int VornGlnk_CloseServer(long handle);
