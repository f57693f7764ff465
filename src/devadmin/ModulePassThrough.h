#pragma once
// The configuration module's blocks on their way to a device of the SDK: a get names its command
// in the 12-byte header (int length, int argument, u16 command, u16 result) and receives the data;
// a set sends the header and the data and answers with the result the device wrote into it.

// 1 with out filled when the device answered, else 0. Command 35 sends the 72 bytes that the
// argument points at after the header.
int ModuleConfigGet(long handle, int command, long argument, void* out, int length);
// The device's 16-bit result, sign-extended (0 taken).
int ModuleConfigSet(long handle, int command, long argument, const void* data, int length);
