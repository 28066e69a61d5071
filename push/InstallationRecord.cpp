/*
 * Keeps an installation's values in three layers: the confirmed values the backend last confirmed,
 * a queue of pending change sets, and the current values, which are the confirmed ones with each
 * pending set applied in order. Public methods take mutex_ and then go through the unlocked
 * helpers. setField and removeField update the current values and the last pending set together,
 * so reads need no recomputing. The save bookkeeping moves sets out of the queue, either into the
 * confirmed values or folded into the next set, and then rebuilds the current values from scratch.
 */
#include "push/InstallationRecord.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/AppInformation.h"
#include "platform/IconBadge.h"
#include "platform/NumberText.h"
#include "platform/SystemTimeZone.h"
#include "platform/Utf8.h"
#include "push/InstallationFields.h"
#include "push/InternalInconsistency.h"
#include "push/RecordValue.h"

namespace farrowcast {
namespace field = installation_field;
namespace {

std::string quoted(std::string_view key) {
  // Appended: GCC 12 at -O3 reports a false -Wrestrict overlap on "literal" + string.
  std::string text(1, '\'');
  text.append(key);
  text += '\'';
  return text;
}

[[noreturn]] void refuse(const std::string& message) {
  throw std::invalid_argument(message);
}

// The integer a badge value stands for: a number's whole part, a boolean's 0 or 1, or the leading
// integer of a text (0 when it has none).
std::int64_t badgeInteger(const nlohmann::json& value) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
      return value.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned:
      if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        refuse("The badge number is out of range.");
      return static_cast<std::int64_t>(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: {
      const double whole = std::trunc(value.get<double>());
      if (!(whole > -kLimit && whole < kLimit))
        refuse("The badge number is out of range.");
      return static_cast<std::int64_t>(whole);
    }
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    // Only a leading sign and the digits after it count, so " 12abc" gives 12, "-3" gives -3
    // (which setObject then refuses), and "abc" or "+" gives 0.
    case nlohmann::json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      std::size_t at = text.find_first_not_of(" \t\n\r\f\v");
      if (at == std::string::npos)
        return 0;
      const bool negative = text[at] == '-';
      if (text[at] == '-' || text[at] == '+')
        ++at;
      std::int64_t number = 0;
      for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // This tests for overflow before multiplying: `number * 10 + digit` must not pass the
        // maximum, so `number` may be at most (max - digit) / 10.
        if (number > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
          refuse("The badge number is out of range.");
        number = number * 10 + digit;
      }
      return negative ? -number : number;
    }
    // Null, objects, arrays and binary values are refused here.
    default:
      refuse("The badge can only be set to a number.");
  }
}

}  // namespace

// `className_` is stored before the check, but a refused name throws, so no record is ever built
// with another class.
InstallationRecord::InstallationRecord(std::string_view className, InstallationServices services)
    : services_(services), className_(className) {
  if (className != field::kClassName)
    refuse("An installation record can't have a custom class name.");
}

// The delegating constructor applies the class-name check first. A stored state whose values are
// not an object starts with no confirmed fields. The queue holds a single empty set, so the
// recompute makes the current values a copy of the confirmed ones.
InstallationRecord::InstallationRecord(const StoredRecord& stored, InstallationServices services)
    : InstallationRecord(stored.className, services) {
  objectId_ = stored.objectId;
  createdAt_ = stored.createdAt;
  updatedAt_ = stored.updatedAt;
  confirmed_ = stored.values.is_object() ? stored.values : nlohmann::json::object();
  isNew_ = !objectId_;
  recomputeCurrentValues();
}

std::shared_ptr<InstallationRecord> InstallationRecord::makeForInstallation(
    std::string_view installationId, const std::optional<nlohmann::json>& deviceToken,
    InstallationServices services) {
  // The record has only just been made and no other thread holds it, so setField runs here without
  // the lock. Because this goes through setField and not setObject, the read-only refusals do not
  // apply.
  auto record = std::make_shared<InstallationRecord>(field::kClassName, services);
  record->setField(field::kDeviceType, field::kDeviceTypeValue);
  record->setField(field::kInstallationId, installationId);
  if (deviceToken)
    record->setField(field::kDeviceToken, *deviceToken);
  return record;
}

std::optional<std::string> InstallationRecord::objectId() const {
  std::lock_guard lock(mutex_);
  return objectId_;
}

std::optional<UtcTime> InstallationRecord::createdAt() const {
  std::lock_guard lock(mutex_);
  return createdAt_;
}

std::optional<UtcTime> InstallationRecord::updatedAt() const {
  std::lock_guard lock(mutex_);
  return updatedAt_;
}

bool InstallationRecord::isNew() const {
  std::lock_guard lock(mutex_);
  return isNew_;
}

// This is not const because reading "badge" can record a change when the icon's number differs
// from the current value.
std::optional<nlohmann::json> InstallationRecord::objectForKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (key == field::kBadge)
    refreshBadge();
  const auto it = current_.find(key);
  if (it == current_.end())
    return std::nullopt;
  return *it;
}

nlohmann::json InstallationRecord::currentValues() const {
  std::lock_guard lock(mutex_);
  return current_;
}

nlohmann::json InstallationRecord::confirmedValues() const {
  std::lock_guard lock(mutex_);
  return confirmed_;
}

std::deque<ChangeSet> InstallationRecord::pendingChangeSets() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

StoredRecord InstallationRecord::storedState() const {
  std::lock_guard lock(mutex_);
  return StoredRecord{className_, objectId_, createdAt_, updatedAt_, confirmed_};
}

void InstallationRecord::setObject(std::string_view key, const nlohmann::json& value) {
  // Each check runs before the lock is taken, so a refusal throws with nothing changed.
  if (key.empty() || !isValidUtf8(key) || record_value::isAbsent(value))
    refuse(
        "Keys and values of a record must be present and keys must be text; use the null value for the "
        "absence of a value.");
  if (field::isReadOnly(key))
    refuse("Can't change the " + quoted(key) + " field of an installation record.");
  if (const auto kind = record_value::unsupportedKind(value))
    refuse("Record values may not be " + *kind + ".");
  if (key == field::kBadge) {
    // Badges are stored as integers: 7.9 gives 7, true gives 1, and "42" gives 42.
    const std::int64_t badge = badgeInteger(value);
    if (badge < 0)
      refuse("Can't set the badge to less than zero.");
    std::lock_guard lock(mutex_);
    // The icon is updated under the lock, before the field, so the icon and the field change
    // together.
    services_.iconBadge.setBadgeNumber(badge);
    setField(key, badge);
    return;
  }
  std::lock_guard lock(mutex_);
  setField(key, value);
}

void InstallationRecord::removeObjectForKey(std::string_view key) {
  // "badge" can be set but not removed, because the icon always has a number to refresh it from.
  if (field::isReadOnly(key) || key == field::kBadge)
    refuse("Can't remove the " + quoted(key) + " field of an installation record.");
  std::lock_guard lock(mutex_);
  removeField(key);
}

void InstallationRecord::incrementKey(std::string_view key) {
  if (key == field::kBadge)
    refuse("Can't atomically increment the 'badge' field of an installation record.");
  refuse("Can't atomically increment the " + quoted(key) + " field: a record's changes are set or removed.");
}

void InstallationRecord::deleteRecord() {
  throw InternalInconsistency("Installations cannot be deleted");
}

void InstallationRecord::setDeviceTokenFromData(std::span<const std::uint8_t> token) {
  // The bytes are converted to text before the lock is taken, so the lock is held only for the
  // write.
  std::string text = NumberText::lowerHex(token);
  std::lock_guard lock(mutex_);
  setField(field::kDeviceToken, std::move(text));
}

void InstallationRecord::setDeviceTokenFromData(std::string_view token) {
  if (!isValidUtf8(token))
    refuse("Record values may not be text that is not UTF-8.");
  std::lock_guard lock(mutex_);
  setField(field::kDeviceToken, std::string(token));
}

void InstallationRecord::setChannels(std::vector<std::string> channels) {
  nlohmann::json list = nlohmann::json::array();
  for (auto& channel : channels)
    list.push_back(std::move(channel));
  // The whole list is validated before the lock is taken, so a bad channel refuses the call with
  // nothing changed.
  if (const auto kind = record_value::unsupportedKind(list))
    refuse("Record values may not be " + *kind + ".");
  std::lock_guard lock(mutex_);
  setField(field::kChannels, std::move(list));
}

void InstallationRecord::refreshAutomaticFields() {
  std::lock_guard lock(mutex_);
  // An empty zone name is skipped, which keeps the earlier "timeZone" value.
  if (const std::string zone = services_.timeZone.currentZoneName(); !zone.empty())
    setIfDifferent(field::kTimeZone, zone);
  refreshBadge();
  const std::pair<std::string_view, std::string_view> entries[] = {
      {field::kAppName, AppInformation::kBundleName},
      {field::kAppVersion, AppInformation::kBundleVersion},
      {field::kAppIdentifier, AppInformation::kBundleIdentifier}};
  // setIfDifferent adds no change for an unchanged value, so a record with no edits can still have
  // nothing to save.
  for (const auto& [key, entryKey] : entries) {
    if (const auto entry = services_.appInformation.entry(entryKey))
      setIfDifferent(key, *entry);
  }
  setIfDifferent(field::kBackendClientVersion, backendClientVersion);
}

std::optional<ChangeSet> InstallationRecord::takeChangesForSave() {
  // A new record is saved even when its last set is empty. The returned set is a copy; the
  // original stays in pending_ until it is confirmed or returned. For example, pending [A] returns
  // A and leaves [A, {}].
  if (!isNew_ && pending_.back().empty())
    return std::nullopt;
  ChangeSet changes = pending_.back();
  pending_.emplace_back();
  return changes;
}

ChangeSet InstallationRecord::confirmFirstChangeSet() {
  ChangeSet first = std::move(pending_.front());
  pending_.pop_front();
  // This refills the queue so that pending_.back() always has a set to write into.
  if (pending_.empty())
    pending_.emplace_back();
  // The current values equal the confirmed ones plus every pending set in order. Moving the first
  // set into the confirmed values therefore leaves the recomputed current values unchanged.
  first.applyTo(confirmed_);
  recomputeCurrentValues();
  return first;
}

void InstallationRecord::returnFirstChangeSet() {
  // With a single set there is no later set to fold into, and that set is also the one receiving
  // new changes.
  if (pending_.size() < 2)
    return;
  ChangeSet failed = std::move(pending_.front());
  pending_.pop_front();
  pending_.front().absorbEarlier(failed);
  recomputeCurrentValues();
}

void InstallationRecord::setObjectId(std::optional<std::string> objectId) {
  objectId_ = std::move(objectId);
  // Setting an identifier does not clear isNew_; only clearing the identifier changes that flag.
  if (!objectId_)
    isNew_ = true;
}

void InstallationRecord::setConfirmedValue(const std::string& key, nlohmann::json value) {
  confirmed_[key] = std::move(value);
  // The recompute makes the new value current, unless a pending set sets or removes that key.
  recomputeCurrentValues();
}

// This writes only into the last pending set: current_ already holds these values.
void InstallationRecord::setEveryCurrentFieldAgain() {
  for (const auto& [key, value] : current_.items())
    pending_.back().set(key, value);
}

void InstallationRecord::setField(std::string_view key, nlohmann::json value) {
  std::string name(key);
  current_[name] = value;
  pending_.back().set(std::move(name), std::move(value));
}

// Removing an absent key adds no change to the last set.
void InstallationRecord::removeField(std::string_view key) {
  const auto it = current_.find(key);
  if (it == current_.end())
    return;
  current_.erase(it);
  pending_.back().remove(std::string(key));
}

void InstallationRecord::setIfDifferent(std::string_view key, const nlohmann::json& value) {
  const auto it = current_.find(key);
  if (it != current_.end() && *it == value)
    return;
  setField(key, value);
}

void InstallationRecord::refreshBadge() {
  setIfDifferent(field::kBadge, services_.iconBadge.badgeNumber());
}

// Sets are applied oldest first, so a later set's change to a key overrides an earlier one.
void InstallationRecord::recomputeCurrentValues() {
  current_ = confirmed_;
  for (const auto& changes : pending_)
    changes.applyTo(current_);
}

}  // namespace farrowcast
