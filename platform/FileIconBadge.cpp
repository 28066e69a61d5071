/*
 * Keeps the badge number in memory, read once from the folder's file at construction, and writes
 * it back as decimal text on each set under the mutex.
 */
#include "platform/FileIconBadge.h"

#include <charconv>
#include <string>

#include "platform/Log.h"
#include "platform/NumberText.h"

namespace farrowcast {
namespace {

std::int64_t parseNumber(const StoreResult<std::string>& read) {
  const auto* text = std::get_if<std::string>(&read);
  if (!text)
    return 0;
  std::string_view digits(*text);
  // Trailing newlines and spaces are allowed because setBadgeNumber writes "\n" after the digits;
  // from_chars still rejects leading blanks and a plus sign.
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' '))
    digits.remove_suffix(1);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // A partial parse such as "12x", an overflow and a negative number all read as 0.
  if (error != std::errc() || end != digits.data() + digits.size() || number < 0)
    return 0;
  return number;
}

}  // namespace

FileIconBadge::FileIconBadge(PrivateFolder folder, Log& log)
    : folder_(std::move(folder)), log_(log), number_(parseNumber(folder_.readFile(kFileName))) {}

std::int64_t FileIconBadge::badgeNumber() const {
  std::lock_guard lock(mutex_);
  return number_;
}

void FileIconBadge::setBadgeNumber(std::int64_t number) {
  std::lock_guard lock(mutex_);
  number_ = number;
  // The number in memory changes even when storing fails, so the badge reports the new value until
  // the next restart.
  if (auto error = folder_.replaceFile(kFileName, NumberText::integer(number) + "\n"))
    log_.write("Could not store the icon badge: " + error->reason);
}

}  // namespace farrowcast
