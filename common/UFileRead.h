// Reading a whole file with a bound on its size. What a file may hold is set
// by what it is for (a script, a source, a picture...), never by the size the
// file system reports: a device reports 0 and gives bytes for ever. Files that
// must be files (movies, media) are refused at once when they are anything
// else, without waiting on a FIFO; inputs that may be pipes are read up to
// their cap.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tvfile {

enum class EFileKind {
  Regular,  // a regular file only; FIFOs, devices, folders... are refused
  PipeOk,   // also a pipe, FIFO, socket or character device, and "-" for stdin
};

// What a file of this mode is, for messages: "a regular file", "a FIFO",
// "a character device", "a folder", ...
std::string KindName(mode_t nMode);

// A byte count as the caps are stated: "16 MiB", "1 GiB", "300 bytes".
std::string SizeText(uint64_t nBytes);

// Opens sPath for reading without blocking on a FIFO, and refuses what the
// kind does not allow: the descriptor (blocking for a regular file), or -1
// with the reason ("a FIFO, not a regular file", "No such file or directory").
// pMode, when given, receives the file's mode.
int OpenForReading(const std::string& sPath, EFileKind kind, std::string& why, mode_t* pMode = nullptr);

// The whole of sPath, at most nCap bytes, read in bounded chunks. False with
// the reason: the file cannot be opened or read, is not what the kind allows,
// or holds more than nCap bytes ("larger than 16 MiB"; sWhat, e.g. "a
// script", then names what the cap is for: "larger than 16 MiB, the most a
// script may be"). A FIFO nothing writes to is given up on after a moment.
bool ReadWholeFile(const std::string& sPath, uint64_t nCap, EFileKind kind, std::vector<uint8_t>& out,
                   std::string& why, const char* sWhat = nullptr);

}  // namespace tvfile
