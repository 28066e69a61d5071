#pragma once

#include <QString>
#include <filesystem>

namespace farrowcast::test {

// A test folder's path as Qt's file and process classes take it (the test folders have UTF-8 names).
inline QString qPath(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

}  // namespace farrowcast::test
