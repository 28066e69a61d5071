/*
 * Tests NonceLedger::admit, which takes a nonce, a timestamp string and the current time in
 * seconds, and returns nothing when it admits the request or a message saying why it refused. A
 * parameterised table shows that timestamps up to 300 seconds either side of now pass, and that
 * fractions, empty strings and out-of-range numbers fail. The other tests cover reuse, ageing out
 * and the capacity limit.
 */
#include "tools/devserver/NonceLedger.h"

#include <gtest/gtest.h>

#include <string>

namespace farrowcast::devserver {
namespace {

// A fixed "now", so that each row's timestamp is an exact offset from it.
constexpr std::int64_t kNow = 1'800'000'000;

std::string at(std::int64_t seconds) {
  return std::to_string(seconds);
}

struct TimestampRow {
  const char* name;
  std::string timestamp;
  bool admitted;
};

class NonceLedgerTimestampTest : public ::testing::TestWithParam<TimestampRow> {};

TEST_P(NonceLedgerTimestampTest, AdmitsOnlyTimestampsWithinFiveMinutes) {
  NonceLedger ledger;
  // admit returns no value on success, so !has_value() is true exactly when the request is
  // admitted.
  EXPECT_EQ(!ledger.admit("N", GetParam().timestamp, kNow).has_value(), GetParam().admitted);
}

INSTANTIATE_TEST_SUITE_P(Timestamps, NonceLedgerTimestampTest,
                         ::testing::Values(TimestampRow{"now", at(kNow), true},
                                           TimestampRow{"five_minutes_old", at(kNow - 300), true},
                                           TimestampRow{"five_minutes_ahead", at(kNow + 300), true},
                                           TimestampRow{"one_second_too_old", at(kNow - 301), false},
                                           TimestampRow{"one_second_too_far_ahead", at(kNow + 301), false},
                                           TimestampRow{"fraction", at(kNow) + ".5", false},
                                           TimestampRow{"empty", "", false},
                                           TimestampRow{"past_the_range", "99999999999999999999", false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(NonceLedgerTest, NonceIsRefusedOnItsSecondUse) {
  NonceLedger ledger;
  EXPECT_FALSE(ledger.admit("N", at(kNow), kNow));
  // A reused nonce is refused even with a newer timestamp, while another nonce at the same time
  // still passes.
  EXPECT_EQ(ledger.admit("N", at(kNow + 1), kNow + 1), "the nonce was used before");
  EXPECT_FALSE(ledger.admit("M", at(kNow), kNow + 1));
}

// A nonce is kept only while its timestamp could still pass, so what is kept stays bounded.
TEST(NonceLedgerTest, NoncesAgeOutWithTheirWindow) {
  NonceLedger ledger;
  EXPECT_FALSE(ledger.admit("old", at(kNow), kNow));
  EXPECT_FALSE(ledger.admit("new", at(kNow + 200), kNow + 200));
  // At kNow+301 "old", stamped kNow, falls out of the window and is dropped, leaving "new" and
  // "later", hence 2.
  EXPECT_FALSE(ledger.admit("later", at(kNow + 301), kNow + 301));
  EXPECT_EQ(ledger.size(), 2u);
}

TEST(NonceLedgerTest, FullLedgerRefusesUntilNoncesAgeOut) {
  // With room for two nonces, a third within the window is refused, and 301 seconds later a and b
  // have aged out, so c passes.
  NonceLedger ledger(2);
  EXPECT_FALSE(ledger.admit("a", at(kNow), kNow));
  EXPECT_FALSE(ledger.admit("b", at(kNow), kNow));
  EXPECT_EQ(ledger.admit("c", at(kNow), kNow), "too many requests within 5 minutes");
  EXPECT_FALSE(ledger.admit("c", at(kNow + 301), kNow + 301));
}

}  // namespace
}  // namespace farrowcast::devserver
