// The printer port: bytes written to port 0x91 go to this stream.
#pragma once
#include <cstdio>

extern FILE* printerStream;  // standard output while the machine runs, or null
