// Writing a file the programs produce (results, settings, resume data, a
// built movie, extracted media, a packed program, an exported video) so that
// it never destroys what it must not:
// - a regular file is replaced atomically: a temporary file beside it is
//   written, flushed to disk and renamed over it, so a failed write (a full
//   disk) keeps the old file and leaves nothing behind; the old file's
//   permission bits are kept, a new file gets 0666 (or what is asked) less
//   the umask;
// - a target that exists and is not a regular file (a terminal, /dev/null, a
//   pipe) is written into as a stream, never replaced; a FIFO is opened
//   without waiting and refused at once when nothing reads it;
// - a symlink is followed (the link stays and its target is replaced) or
//   replaced itself (a new regular file takes the link's place, so nothing
//   is written outside the folder), as the caller asks.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace tvfile {

enum class ELink {
  Follow,   // the link's target is written (settings, resume data, results, build)
  Replace,  // the link itself is replaced (files written into a folder: extract, pack)
};

// A file being written: Open, write through File() or Write, then Commit;
// destroying it uncommitted (or Abandon) leaves the target as it was and no
// temporary file behind. File() is always seekable: for a target that is not
// a regular file, the bytes are gathered in an anonymous temporary file and
// copied into the target on Commit.
class TFileWriter {
 public:
  TFileWriter() = default;
  ~TFileWriter();
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;

  // False with the reason ("a folder, not a file", "a FIFO with nothing
  // reading it", "Permission denied"). nNewMode is the mode of a new file
  // before the umask.
  bool Open(const std::string& sPath, ELink link, std::string& why, mode_t nNewMode = 0666);
  std::FILE* File() const { return FpFile; }
  // A name the bytes may be written to by something that wants a path (a
  // muxer): the temporary file beside the target, or the target itself when
  // it is not a regular file (and File() is then not to be used).
  const std::string& WritePath() const { return FsWritePath; }
  bool Write(const void* pData, size_t nSize);
  // Flushes, syncs and renames into place (or copies into the stream). False
  // with the reason; the target is then as it was (a stream may have part).
  bool Commit(std::string& why);
  void Abandon();
  // The target path after following links (what is actually written).
  const std::string& Target() const { return FsTarget; }
  // Whether the target is written into as a stream (not replaced).
  bool IntoStream() const { return FnStreamFd >= 0; }

 private:
  std::string FsTarget, FsTemp, FsWritePath;
  std::FILE* FpFile = nullptr;
  int FnStreamFd = -1;
  bool FbFailed = false;
  int FnErrno = 0;
};

// Writes sSize bytes whole as above. False with the reason.
bool WriteWholeFile(const std::string& sPath, const void* pData, size_t nSize, ELink link, std::string& why,
                    mode_t nNewMode = 0666);

// Whether WriteWholeFile would be able to write sPath, without leaving a file
// behind and without opening a FIFO (opening and closing one would end what a
// reader reads); false with the reason.
bool ProbeWritable(const std::string& sPath, ELink link, std::string& why);

// Writes all of sSize bytes to a descriptor (stdout for "-"); false with errno set.
bool WriteAll(int nFd, const void* pData, size_t nSize);

// The path a chain of symlinks leads to (it may not exist yet); sPath itself
// when it is no link, or when the chain passes through /proc (/dev/stdout,
// /dev/fd/N: a descriptor of this process, written into where it stands,
// appended to when it is a file). Empty when the chain loops.
std::string FollowLinks(const std::string& sPath);

}  // namespace tvfile
