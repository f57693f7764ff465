#pragma once
// The DVR network library (HiDvrNet) over the simulated DVRs (type 16): opening and closing a
// device connection. Texts are narrow (UTF-8) of at most kMaxSdkText bytes.

// Opens a connection: the device handle, or 0 with the reason in error (a DevsimError value:
// -2 refused, -3 unreachable); 0 in error with a handle. channelCount and typeCode, when
// given, receive the device's channel count and type code.
long HI_DVR_NET_Open_Device(const char* host, int port, const char* user, const char* password,
                            int* channelCount, int* typeCode, int* error, int reserved);
int HI_DVR_NET_Close_Device(long handle);
