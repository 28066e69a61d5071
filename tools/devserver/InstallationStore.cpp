/*
 * Holds every installation in one JSON object keyed by objectId, guarded by a single mutex, and
 * writes the whole object back to the file after each change. The constructor loads the file once.
 * create, update and clear change the object under the lock and then call persist. When that write
 * fails, create and update undo their change in memory so it still matches the file. all hands out
 * a copy taken under the lock.
 */
#include "tools/devserver/InstallationStore.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/PrivateFolder.h"

namespace farrowcast::devserver {
namespace {

constexpr size_t kObjectIdLength = 10;
// Strings that are not valid UTF-8 are written with replacement characters instead of making dump
// throw, so one bad field value cannot stop a save.
const auto kDump = nlohmann::json::error_handler_t::replace;

bool isDelete(const nlohmann::json& value) {
  return value.is_object() && value.size() == 1 && value.contains("__op") && value["__op"] == "Delete";
}

// Ten characters drawn from the 62 letters and digits by rejection: bytes 248 to 255 are thrown
// away and drawn again.
std::string randomObjectId() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string id;
  while (id.size() < kObjectIdLength) {
    unsigned char byte = 0;
    RAND_bytes(&byte, 1);
    // 248 = 4 * 62: taking the rest of larger bytes would favour the first letters.
    if (byte < 248)
      id += kAlphabet[byte % 62];
  }
  return id;
}

}  // namespace

InstallationStore::InstallationStore(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty())
    return;
  std::ifstream in(file_, std::ios::binary);
  if (!in)
    return;
  std::stringstream text;
  text << in.rdbuf();
  // Parsing without exceptions yields a discarded value on bad text, which is not an object, so a
  // damaged file leaves the store empty; top-level entries that are not objects are dropped.
  const nlohmann::json stored = nlohmann::json::parse(text.str(), nullptr, false);
  if (stored.is_object()) {
    for (const auto& [id, installation] : stored.items()) {
      if (installation.is_object())
        installations_[id] = installation;
    }
  }
}

std::string InstallationStore::now() {
  const auto time = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // Seconds and milliseconds come from one clock reading: 5123 ms splits into 5 s, formatted as
  // UTC through gmtime_r, and the fraction ".123".
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

std::optional<InstallationStore::Saved> InstallationStore::create(const nlohmann::json& data,
                                                                  std::string& error) {
  std::lock_guard lock(mutex_);
  Saved saved{randomObjectId(), now()};
  // Drawn again until no stored installation has this id; the held lock keeps that true until the
  // insert.
  while (installations_.contains(saved.objectId))
    saved.objectId = randomObjectId();
  nlohmann::json installation = nlohmann::json::object();
  for (const auto& [key, value] : data.items()) {
    if (!isDelete(value))
      installation[key] = value;
  }
  // Set after the copied fields, so any values the client sent for these three keys are
  // overwritten.
  installation["objectId"] = saved.objectId;
  installation["createdAt"] = saved.time;
  installation["updatedAt"] = saved.time;
  installations_[saved.objectId] = std::move(installation);
  // On a failed write the new entry is erased again, leaving memory as it was before the call.
  if (!persist(error)) {
    installations_.erase(saved.objectId);
    return std::nullopt;
  }
  return saved;
}

std::optional<InstallationStore::Saved> InstallationStore::update(const std::string& objectId,
                                                                  const nlohmann::json& data, bool& notFound,
                                                                  std::string& error) {
  std::lock_guard lock(mutex_);
  notFound = !installations_.contains(objectId);
  if (notFound)
    return std::nullopt;
  // A full copy taken before the merge, so it can be put back if the file cannot be written.
  const nlohmann::json before = installations_[objectId];
  nlohmann::json& installation = installations_[objectId];
  for (const auto& [key, value] : data.items()) {
    // The store owns these keys; client values for them are ignored rather than merged.
    if (key == "objectId" || key == "createdAt" || key == "updatedAt")
      continue;
    if (isDelete(value))
      installation.erase(key);
    else
      installation[key] = value;
  }
  Saved saved{objectId, now()};
  installation["updatedAt"] = saved.time;
  if (!persist(error)) {
    installations_[objectId] = before;
    return std::nullopt;
  }
  return saved;
}

nlohmann::json InstallationStore::all() const {
  std::lock_guard lock(mutex_);
  return installations_;
}

void InstallationStore::clear() {
  std::lock_guard lock(mutex_);
  installations_ = nlohmann::json::object();
  std::string ignored;
  persist(ignored);
}

bool InstallationStore::persist(std::string& error) const {
  if (file_.empty())
    return true;
  // Each save rewrites every installation, indented by two spaces, with a trailing newline.
  const std::string text = installations_.dump(2, ' ', false, kDump) + "\n";
  // A bare file name has no parent path, so the current directory holds the file.
  const PrivateFolder folder(file_.has_parent_path() ? file_.parent_path() : std::filesystem::path("."));
  if (auto failure = folder.replaceFile(file_.filename().string(), text)) {
    error = std::move(failure->reason);
    return false;
  }
  return true;
}

}  // namespace farrowcast::devserver
