// The key a movie's places are kept by: the SHA-256 of its bytes, worked out
// on a thread of its own so that a large movie never holds up its window.
// The main thread asks whether it is ready (the frame tick does) or waits
// for it where it cannot go on without it (leaving the movie, writing the
// results); nothing else crosses the threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class TMovieKeyJob {
 public:
  // The key of sFile, worked out on a thread of its own when bInBackground,
  // else at once.
  TMovieKeyJob(std::string sFile, bool bInBackground);
  // Stops the work at its next chunk and waits for the thread.
  ~TMovieKeyJob();
  TMovieKeyJob(const TMovieKeyJob&) = delete;
  TMovieKeyJob& operator=(const TMovieKeyJob&) = delete;

  bool Ready() const { return FbReady.load(std::memory_order_acquire); }
  // The key in lowercase hex, or empty when the file could not be read.
  const std::string& Wait();

 private:
  void Run(const std::string& sFile);

  std::atomic<bool> FbStop{false};
  std::atomic<bool> FbReady{false};
  std::string FsKey;  // written by the thread before FbReady, read after it
  std::thread FThread;
};

// The same key at once, on the calling thread.
std::string MovieKeyNow(const std::string& sFile, const std::atomic<bool>* pStop = nullptr);
