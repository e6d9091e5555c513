// The exceptions of the engine. Only stream reads, file opening, type-checked
// casts and image decoding raise; everything else reports through results.
#pragma once

#include <stdexcept>
#include <string>

// Reading past the end of the movie stream, or a record that cannot be valid.
class EReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be opened for reading.
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An item of the wrong class handed to a typed add operation.
class EInvalidCast : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A packed image that cannot be inflated, or whose size is not acceptable.
class EImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
