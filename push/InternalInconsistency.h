#pragma once

#include <stdexcept>

namespace farrowcast {

// A programming error of the caller that leaves the object in a state it cannot work from: deleting the
// installation record, or using the backend client before it is configured.
class InternalInconsistency final : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace farrowcast
