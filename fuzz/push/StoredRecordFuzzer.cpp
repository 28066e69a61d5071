/*
 * Feeds arbitrary bytes to the installation store's file readers and checks what they accept. An
 * identifier read from the text must be a UUID, and a stored record must read back equal after it
 * is written out. Building an InstallationRecord from that record with a fixed zone and badge,
 * refreshing its automatic fields and reading the badge must leave its stored state unchanged. Any
 * failed check aborts, so the fuzzer reports it.
 */
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/AppInformation.h"
#include "platform/IconBadge.h"
#include "platform/SystemTimeZone.h"
#include "push/InstallationRecord.h"
#include "push/InstallationStore.h"
#include "push/StoredRecord.h"

namespace {

constexpr std::string_view kApplicationId = "FuzzApplicationId";

class FixedZone final : public farrowcast::SystemTimeZone {
 public:
  std::string currentZoneName() override { return "Europe/Paris"; }
};

class MemoryBadge final : public farrowcast::IconBadge {
 public:
  std::int64_t badgeNumber() const override { return number_; }
  void setBadgeNumber(std::int64_t number) override { number_ = number; }

 private:
  std::int64_t number_ = 2;
};

}  // namespace

// Whatever the file holds, loading never crashes; what loads becomes a record whose stored state
// writes and reads back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace farrowcast;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto identifier = InstallationStore::installationIdFromFileText(text, kApplicationId)) {
    if (!InstallationStore::isUuid(*identifier))
      std::abort();
  }

  const auto stored = StoredRecord::fromFileText(text, kApplicationId);
  if (!stored)
    return 0;
  // Round trip: text that loads must write to text that loads to the same record; comparing
  // against the optional makes a failed reload count as unequal too.
  if (StoredRecord::fromFileText(stored->toFileText(kApplicationId), kApplicationId) != stored)
    std::abort();

  // Static, so these are built once and shared by every run of the fuzzer, and the badge keeps its
  // number from one input to the next.
  static FixedZone zone;
  static MemoryBadge badge;
  static const AppInformation information = AppInformation::forThisBuild();
  InstallationRecord record(*stored, {zone, badge, information});
  record.refreshAutomaticFields();
  record.objectForKey("badge");
  if (record.storedState() != *stored)
    std::abort();
  // What the device keeps once the backend confirmed the refreshed fields.
  StoredRecord confirmed = record.storedState();
  confirmed.values = record.currentValues();
  // Only checked for not crashing: the refreshed values may differ from the stored ones, so no
  // equality is required here.
  StoredRecord::fromFileText(confirmed.toFileText(kApplicationId), kApplicationId);
  return 0;
}
