// The disk kernel's error codes, numbered as MSX-DOS 2 returns them in A. The
// MSX-DOS 1 functions answer 0FFh where any of these happened.
#pragma once
#include <cstdint>

enum class DosError : uint8_t {
  None = 0x00,
  WriteError = 0xFE,          // _WRERR
  DiskError = 0xFD,           // _DISK
  NotReady = 0xFC,            // _NRDY
  DataError = 0xFA,           // _DATA
  SectorNotFound = 0xF9,      // _RNF
  WriteProtected = 0xF8,      // _WPROT
  NotDosDisk = 0xF6,          // _NDOS
  BadFat = 0xF2,              // _IFAT
  Internal = 0xDF,            // _INTER
  NoMemory = 0xDE,            // _NORAM
  UnknownFunction = 0xDC,     // _IBDOS
  InvalidDrive = 0xDA,        // _IDRV
  InvalidFilename = 0xD9,     // _IFNM
  InvalidPath = 0xD8,         // _IPATH
  PathTooLong = 0xD7,         // _PLONG
  FileNotFound = 0xD6,        // _NOFIL
  DirectoryNotFound = 0xD5,   // _NODIR
  RootFull = 0xD4,            // _DRFUL
  DiskFull = 0xD3,            // _DKFUL
  Duplicate = 0xD2,           // _DUPF
  InvalidMove = 0xD1,         // _DIRE
  ReadOnly = 0xD0,            // _FILRO
  DirectoryNotEmpty = 0xCF,   // _DIRNE
  InvalidAttributes = 0xCE,   // _IATTR
  DotEntry = 0xCD,            // _DOT
  SystemFileExists = 0xCC,    // _SYSX
  DirectoryExists = 0xCB,     // _DIRX
  FileExists = 0xCA,          // _FILEX
  FileInUse = 0xC9,           // _FOPEN
  Above64K = 0xC8,            // _OV64K
  AllocationError = 0xC7,     // _FILE
  EndOfFile = 0xC6,           // _EOF
  AccessViolation = 0xC5,     // _ACCV
  NoHandles = 0xC3,           // _NHAND
  InvalidHandle = 0xC2,       // _IHAND
  HandleNotOpen = 0xC1,       // _NOPEN
  InvalidDevice = 0xC0,       // _IDEV
  InvalidEnvironment = 0xBF,  // _IENV
  EnvironmentTooLong = 0xBE,  // _ELONG
  InvalidDate = 0xBD,         // _IDATE
  InvalidTime = 0xBC,         // _ITIME
  InvalidSubFunction = 0xB7,  // _ISBFN
};

// The short name of an error, for the verbose messages.
const char* DosErrorName(DosError error);
