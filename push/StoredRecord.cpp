/*
 * Writes a record's confirmed state as one line of JSON tagged with the application identifier. It
 * reads the state back only when the whole file has the expected shape. fromFileText refuses
 * rather than repairs: a wrong key type, another application or class, an empty object identifier,
 * an unreadable time or an over-deep value each give nothing. applicationIdOf reads only the tag,
 * so another application's file can be told from a damaged one.
 */
#include "push/StoredRecord.h"

#include "push/InstallationFields.h"
#include "push/RecordValue.h"

namespace farrowcast {
namespace {

constexpr const char* kApplicationId = "applicationId";
constexpr const char* kClassName = "className";
constexpr const char* kObjectId = "objectId";
constexpr const char* kCreatedAt = "createdAt";
constexpr const char* kUpdatedAt = "updatedAt";
constexpr const char* kValues = "values";

nlohmann::json parse(std::string_view text) {
  // Parsing without exceptions turns malformed or truncated text into a discarded value, which
  // then fails the is_object checks.
  return nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

// Nothing when absent; false in `ok` when present but not a time.
std::optional<UtcTime> readTime(const nlohmann::json& file, const char* key, bool& ok) {
  const auto it = file.find(key);
  // Only an absent key yields nothing with ok left alone. A key present as a non-string, or as
  // text not in the millisecond form, clears ok.
  if (it == file.end())
    return std::nullopt;
  if (!it->is_string()) {
    ok = false;
    return std::nullopt;
  }
  auto time = parseUtcTime(it->get_ref<const std::string&>(), UtcTimeForm::kMilliseconds);
  if (!time)
    ok = false;
  return time;
}

}  // namespace

std::string StoredRecord::toFileText(std::string_view applicationId) const {
  // The application identifier written here is what fromFileText later compares against, byte for
  // byte.
  nlohmann::json file = {{kApplicationId, applicationId}, {kClassName, className}, {kValues, values}};
  if (objectId)
    file[kObjectId] = *objectId;
  if (createdAt)
    file[kCreatedAt] = formatUtcTime(*createdAt);
  if (updatedAt)
    file[kUpdatedAt] = formatUtcTime(*updatedAt);
  // Text that is not UTF-8 cannot get in through the record's setters; should any, it must not stop
  // the record being stored.
  return file.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<std::string> StoredRecord::applicationIdOf(std::string_view text) {
  const nlohmann::json file = parse(text);
  if (!file.is_object())
    return std::nullopt;
  const auto it = file.find(kApplicationId);
  if (it == file.end() || !it->is_string())
    return std::nullopt;
  return it->get<std::string>();
}

std::optional<StoredRecord> StoredRecord::fromFileText(std::string_view text,
                                                       std::string_view applicationId) {
  const nlohmann::json file = parse(text);
  if (!file.is_object())
    return std::nullopt;
  const auto application = file.find(kApplicationId);
  const auto className = file.find(kClassName);
  const auto values = file.find(kValues);
  if (application == file.end() || !application->is_string() ||
      application->get_ref<const std::string&>() != applicationId || className == file.end() ||
      !className->is_string() || className->get_ref<const std::string&>() != installation_field::kClassName ||
      values == file.end() || !values->is_object())
    return std::nullopt;

  for (const auto& [key, value] : values->items()) {
    // Every field is held to the same depth limit the record keeps. A file with one deeper value
    // is refused whole, not taken in part.
    if (record_value::nestingDepth(value) > record_value::kMaximumNesting)
      return std::nullopt;
  }

  StoredRecord record;
  record.className = className->get<std::string>();
  record.values = *values;
  // objectId may be missing, but when present it must be non-empty text. An empty string is
  // refused the same as a number.
  if (const auto objectId = file.find(kObjectId); objectId != file.end()) {
    if (!objectId->is_string() || objectId->get_ref<const std::string&>().empty())
      return std::nullopt;
    record.objectId = objectId->get<std::string>();
  }
  // ok starts true and is only ever cleared, so both times are read and one check covers either
  // failing.
  bool ok = true;
  record.createdAt = readTime(file, kCreatedAt, ok);
  record.updatedAt = readTime(file, kUpdatedAt, ok);
  if (!ok)
    return std::nullopt;
  return record;
}

}  // namespace farrowcast
