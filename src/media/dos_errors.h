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
  InvalidDrive = 0xDB,        // _IDRV
  InvalidFilename = 0xDA,     // _IFNM
  InvalidPath = 0xD9,         // _IPATH
  PathTooLong = 0xD8,         // _PLONG
  FileNotFound = 0xD7,        // _NOFIL
  DirectoryNotFound = 0xD6,   // _NODIR
  RootFull = 0xD5,            // _DRFUL
  DiskFull = 0xD4,            // _DKFUL
  Duplicate = 0xD3,           // _DUPF
  InvalidMove = 0xD2,         // _DIRE
  ReadOnly = 0xD1,            // _FILRO
  DirectoryNotEmpty = 0xD0,   // _DIRNE
  InvalidAttributes = 0xCF,   // _IATTR
  DotEntry = 0xCE,            // _DOT
  SystemFileExists = 0xCD,    // _SYSX
  DirectoryExists = 0xCC,     // _DIRX
  FileExists = 0xCB,          // _FILEX
  FileInUse = 0xCA,           // _FOPEN
  Above64K = 0xC9,            // _OV64K
  AllocationError = 0xC8,     // _FILE
  EndOfFile = 0xC7,           // _EOF
  AccessViolation = 0xC6,     // _ACCV
  InvalidProcess = 0xC5,      // _IPROC
  NoHandles = 0xC4,           // _NHAND
  InvalidHandle = 0xC3,       // _IHAND
  HandleNotOpen = 0xC2,       // _NOPEN
  InvalidDevice = 0xC1,       // _IDEV
  InvalidEnvironment = 0xC0,  // _IENV
  EnvironmentTooLong = 0xBF,  // _ELONG
  InvalidDate = 0xBE,         // _IDATE
  InvalidTime = 0xBD,         // _ITIME
  InvalidSubFunction = 0xB8,  // _ISBFN
};

// The short name of an error, for the verbose messages.
const char* DosErrorName(DosError error);
