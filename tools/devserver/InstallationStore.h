#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace farrowcast::devserver {

// The emulator's installations, by object identifier, kept in a JSON file that every change replaces
// atomically. Each installation holds its fields plus "objectId", "createdAt" and "updatedAt".
class InstallationStore final {
 public:
  struct Saved {
    std::string objectId;
    std::string time;  // "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", UTC
  };

  // Reads the file when there is one; a damaged file starts an empty store (and is replaced on the
  // next change). An empty path keeps the installations in memory only.
  explicit InstallationStore(std::filesystem::path file);

  // Fields set to {"__op": "Delete"} are left out. Nothing when the file cannot be written.
  std::optional<Saved> create(const nlohmann::json& data, std::string& error);
  // Merges the fields; {"__op": "Delete"} removes one. Sets notFound when there is no such installation.
  std::optional<Saved> update(const std::string& objectId, const nlohmann::json& data, bool& notFound,
                              std::string& error);

  nlohmann::json all() const;
  void clear();

  static std::string now();

 private:
  bool persist(std::string& error) const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  nlohmann::json installations_ = nlohmann::json::object();
};

}  // namespace farrowcast::devserver
