#pragma once

#include <filesystem>
#include <string>

namespace farrowcast::test {

// A file's bytes as they are on disk (empty when it cannot be read), and a file made to hold exactly `bytes`:
// the suites damage and inspect the app's stored files through these.
std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace farrowcast::test
