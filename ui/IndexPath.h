#pragma once

namespace farrowcast {

// A row of a table: its section and its row within the section.
struct IndexPath {
  int section = 0;
  int row = 0;
  bool operator==(const IndexPath&) const = default;
};

}  // namespace farrowcast
