// ROM and save files, and the blocks that live from start-up to shut-down.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Reads size bytes (0: the whole file, only without a buffer) of a file into
// buffer, or into a new block kept in the allocation list. Null on failure.
uint8_t* LoadRomFile(const char* fileName, long size, uint8_t* buffer, long* loadedSize = nullptr);

// Allocates a block that lives until shut-down; null on failure.
uint8_t* AllocateBlock(size_t size);
// Shut-down: frees every block of the allocation list.
void FreeAllBlocks();
// Start-up: empties the allocation list without freeing (shut-down freed the
// blocks of an earlier run).
void ForgetAllBlocks();

// Writes a save file through a temporary file renamed into place, so that a
// failed write keeps the previous file. True when every byte was written.
bool WriteFileAtomically(const char* fileName, const uint8_t* data, size_t size);
// Why the last WriteFileAtomically failed: the step and the system's reason
// ("cannot create it: Permission denied").
const char* LastWriteFailure();

// After LoadRomFile failed on fileName: why the file cannot give `size`
// bytes ("it holds 100 bytes, not 2048", "it is a folder", the system's
// reason). Empty when the file does not exist: an optional file that is absent.
std::string RomFileFailure(const char* fileName, long size);
