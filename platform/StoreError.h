#pragma once

#include <string>
#include <variant>

namespace farrowcast {

// Why a private file could not be read, written or created, with the system's reason. Callers tell
// "not there" (a first launch) from every other failure, which must not be taken for it.
struct StoreError {
  enum class Kind {
    NotFound,       // the file is not there
    Damaged,        // the file is there but holds nothing the store wrote
    AlreadyExists,  // an exclusive creation found the file there
    Failed,         // anything else: permissions, I/O, not a regular file, no room, no descriptors
  };

  Kind kind;
  std::string reason;

  bool operator==(const StoreError&) const = default;
};

// A value read from a private file, or why there is none.
template <typename T>
using StoreResult = std::variant<T, StoreError>;

}  // namespace farrowcast
