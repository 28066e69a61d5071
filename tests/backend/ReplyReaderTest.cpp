/*
 * Checks how ReplyReader turns an HttpResponse into a CommandOutcome and what it writes to a
 * RecordingLog. A success is a BackendCommandResult holding the parsed result and the body text. A
 * failure is a BackendError with a code, an optional message, a retry flag and JSON details. Small
 * builders make arrived replies, transport failures and refused replies. A failure table, a
 * nesting-depth table and a charset table each feed rows through a reader. That reader comes from
 * a new fixture per test and is bound to that fixture's own log, so log lines from one row never
 * mix with another's.
 */
#include "backend/ReplyReader.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/LogText.h"
#include "tests/support/RecordingLog.h"

namespace farrowcast {
namespace {

// Prefix of the line logged when a body cannot be parsed as JSON at all. Rows flagged
// deserializationLine expect exactly one such line, ahead of the error line; the nesting rows
// expect none, whatever the depth.
constexpr const char* kDeserializationFailed = "JSON deserialization failed. Error trace is: ";

// Builds a reply that arrived: received is set, and the status, the raw Content-Type value and the
// body bytes are taken as given.
HttpResponse reply(long status, std::string contentType, std::string body) {
  HttpResponse response;
  response.received = true;
  response.status = status;
  response.contentType = std::move(contentType);
  response.body = std::move(body);
  return response;
}

// A response that never arrived: only transportError is filled. The table expects code 100,
// retried, with the description as the message.
HttpResponse noResponse(std::string description) {
  HttpResponse response;
  response.transportError = std::move(description);
  return response;
}

// A transport failure also marked refused. The table expects it to be final, although a plain
// transport failure is retried.
HttpResponse refused(std::string description) {
  HttpResponse response = noResponse(std::move(description));
  response.refused = true;
  return response;
}

// One row of the failure table: the reply to read, and the code, message and retry flag the
// BackendError must carry. It also says whether a deserialization line must come before the error
// line in the log.
struct FailureRow {
  const char* name;
  HttpResponse response;
  long code;
  std::optional<std::string> message;
  bool temporary;
  bool deserializationLine;
};

// log_ is declared before reader_, so it is constructed first and is ready when the reader is
// bound to it, and it is destroyed after the reader.
class ReplyReaderFailureTest : public ::testing::TestWithParam<FailureRow> {
 protected:
  test::RecordingLog log_;
  ReplyReader reader_{log_};
};

// Every failure carries its code, message and retry flag, and is logged once in the fixed form.
TEST_P(ReplyReaderFailureTest, ClassifiesAndLogsTheFailure) {
  const FailureRow& row = GetParam();
  const CommandOutcome outcome = reader_.read(row.response);
  // get_if yields null when the outcome is a success, and the ASSERT stops the test there rather
  // than dereferencing it.
  const auto* error = std::get_if<BackendError>(&outcome);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, row.code);
  EXPECT_EQ(error->message, row.message);
  EXPECT_EQ(error->isTemporary(), row.temporary);

  // The deserialization line's full text is not fixed here, so once it is proven unique it is
  // copied from the front of the log. The full equality below then also proves that it comes
  // first.
  std::vector<std::string> expected;
  if (row.deserializationLine) {
    ASSERT_EQ(log_.linesStartingWith(kDeserializationFailed).size(), 1u);
    expected.push_back(log_.lines().front());
  }
  // A null message is written as (null). For example, row TextIsNotJson must log exactly "Error:
  // (null) (Code: 0, Version: 1.2.19)".
  expected.push_back("Error: " + row.message.value_or("(null)") + " (Code: " + std::to_string(row.code) +
                     ", Version: 1.2.19)");
  EXPECT_EQ(log_.lines(), expected);
}

// The row appends either the status number or the media type. The media type has its parameters
// stripped ("text/html; charset=utf-8" gives text/html), and a missing Content-Type gives (null).
const std::string kStatus = "Expected status code in (200-299), got ";
const std::string kType = "Expected content type (application/json, text/json, text/javascript), got ";

// Bad statuses and missing replies give code 100; 401 and 500 are final, while 404, 502, 503, 199
// and 300 are retried. A wrong or missing media type gives 100, retried. Non-JSON bodies,
// including an overflowing number, give 0, no message and a deserialization line. A top-level
// array instead gets its own message and no such line. A textual code counts up to its first
// non-digit, after optional blanks and sign; with no digits it is 0, and past long it is LONG_MAX.
// A temporary flag set to true or to any non-zero number means retry.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyReaderFailureTest,
    ::testing::Values(
        FailureRow{"NoResponseIsRetried", noResponse("Connection refused"), 100, "Connection refused", true,
                   false},
        FailureRow{"Status401IsFinal", reply(401, "application/json", "{}"), 100, kStatus + "401", false,
                   false},
        FailureRow{"Status500IsFinal", reply(500, "application/json", "{}"), 100, kStatus + "500", false,
                   false},
        FailureRow{"Status404IsRetried", reply(404, "text/html", "<html/>"), 100, kStatus + "404", true,
                   false},
        FailureRow{"Status502IsRetried", reply(502, "", ""), 100, kStatus + "502", true, false},
        FailureRow{"Status503IsRetried", reply(503, "", ""), 100, kStatus + "503", true, false},
        FailureRow{"Status199IsOutsideTheRange", reply(199, "application/json", "{}"), 100, kStatus + "199",
                   true, false},
        FailureRow{"Status300IsOutsideTheRange", reply(300, "application/json", "{}"), 100, kStatus + "300",
                   true, false},
        FailureRow{"HtmlPageIsWrongMediaType", reply(200, "text/html; charset=utf-8", "<html/>"), 100,
                   kType + "text/html", true, false},
        FailureRow{"MissingMediaTypeWithBody", reply(200, "", "{}"), 100, kType + "(null)", true, false},
        FailureRow{"EmptyBodyIsNotJson", reply(200, "text/html", ""), 0, std::nullopt, false, true},
        FailureRow{"TextIsNotJson", reply(200, "application/json", "Service Unavailable"), 0, std::nullopt,
                   false, true},
        FailureRow{"TruncatedJson", reply(200, "application/json", "{\"result\":"), 0, std::nullopt, false,
                   true},
        FailureRow{"NumberOutOfRange", reply(200, "application/json", R"({"result":[2e351]})"), 0,
                   std::nullopt, false, true},
        FailureRow{"ScalarAtTopLevel", reply(200, "application/json", "42"), 0, std::nullopt, false, true},
        FailureRow{"ArrayAtTopLevelIsFinal", reply(200, "application/json", "[{\"result\":1}]"), 0,
                   "Expected a JSON object in the reply, got an array", false, false},
        FailureRow{"Code101WithText",
                   reply(200, "application/json", R"({"code":101,"error":"object not found"})"), 101,
                   "object not found", false, false},
        FailureRow{"TemporaryErrorIsRetried",
                   reply(200, "text/json", R"({"code":155,"error":"busy","temporary":true})"), 155, "busy",
                   true, false},
        FailureRow{"TemporaryAsNonZeroNumber",
                   reply(200, "text/javascript", R"({"error":"busy","temporary":2})"), 0, "busy", true,
                   false},
        FailureRow{"TemporaryFalseIsFinal",
                   reply(200, "application/json", R"({"error":"x","temporary":false})"), 0, "x", false,
                   false},
        FailureRow{"ErrorWinsOverResult",
                   reply(200, "application/json", R"({"result":{},"error":"no","code":7})"), 7, "no", false,
                   false},
        FailureRow{"NullErrorHasNoMessage", reply(200, "application/json", R"({"error":null,"code":9})"), 9,
                   std::nullopt, false, false},
        FailureRow{"NeitherResultNorError", reply(200, "application/json", R"({"code":3,"temporary":true})"),
                   3, std::nullopt, true, false},
        FailureRow{"CodeAsTextIsItsNumber", reply(200, "application/json", R"({"code":"101","error":"e"})"),
                   101, "e", false, false},
        FailureRow{"CodeAsTextStopsAtTheFirstNonDigit",
                   reply(200, "application/json", R"({"code":" 12abc","error":"e"})"), 12, "e", false, false},
        FailureRow{"CodeAsNegativeText", reply(200, "application/json", R"({"code":"-7","error":"e"})"), -7,
                   "e", false, false},
        FailureRow{"CodeAsTextWithoutLeadingDigitsIsZero",
                   reply(200, "application/json", R"({"code":"abc101","error":"e"})"), 0, "e", false, false},
        FailureRow{"CodeAsTextPastTheRangeIsItsLimit",
                   reply(200, "application/json", R"({"code":"99999999999999999999","error":"e"})"), LONG_MAX,
                   "e", false, false},
        FailureRow{"CodeAsListIsZero", reply(200, "application/json", R"({"code":[101],"error":"e"})"), 0,
                   "e", false, false},
        FailureRow{"RefusedReplyIsFinal", refused("The reply is larger than 1048576 bytes"), 100,
                   "The reply is larger than 1048576 bytes", false, false},
        FailureRow{"UnknownCharsetIsFinal", reply(200, "application/json; charset=x-no-such-set", "{}"), 0,
                   "The reply could not be read in the character set x-no-such-set", false, false},
        FailureRow{"InvalidUtf8IsFinal", reply(200, "application/json", "{\"result\":\"\xff\"}"), 0,
                   "The reply could not be read in the character set UTF-8", false, false}),
    [](const auto& row) { return std::string(row.param.name); });

// A reply whose "result" holds lists nested so that the whole reply is `depth` deep (at least 2).
std::string resultOfLists(std::size_t depth) {
  // The outer object is the first level and the lists follow the 10-character prefix {"result":.
  // For example, depth 4 gives {"result":[[[]]]}.
  return "{\"result\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

// The same with objects, each holding the next under "a", the innermost empty.
std::string resultOfObjects(std::size_t depth) {
  // For depth 4, the loop adds {"a": for levels 2 and 3, and {} is level 4. The closers then match
  // those two openers plus the outer object, giving {"result":{"a":{"a":{}}}}.
  std::string body = "{\"result\":";
  for (std::size_t level = 2; level < depth; ++level)
    body += "{\"a\":";
  body += "{}" + std::string(depth - 2, '}') + "}";
  return body;
}

std::string bareLists(std::size_t depth) {
  // Bare lists with no enclosing object; depth 3 gives [[[]]]. As a whole reply this is a
  // top-level array, which fails with empty details, so these rows expect "{}".
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string writtenOut(const CommandOutcome& outcome) {
  if (const auto* result = std::get_if<BackendCommandResult>(&outcome))
    return result->result.dump();
  return std::get<BackendError>(outcome).details.dump();
}

// One nesting case: the reply body, the text the outcome should write out, and whether the reader
// must log that it left a value out.
struct NestingRow {
  const char* name;
  std::string body;
  // What the outcome holds, written out: the result of a success, the details of a failure.
  std::string kept;
  bool leftOut;  // whether a value was left out for its depth
};

class ReplyReaderNestingTest : public ::testing::TestWithParam<NestingRow> {
 protected:
  test::RecordingLog log_;
  ReplyReader reader_{log_};
};

// Prefix of the single line logged when part of a reply is dropped for its depth. The full line
// ends with the limit followed by " deep".
constexpr const char* kLeftOut = "Left out of the reply a value with lists and objects nested more than ";

// A list or object nested deeper than the reader's limit is left out, however deep it goes, with the
// whole value at the reader's third level that held it; everything else of the reply is read, and one
// exactly at the limit is read whole.
TEST_P(ReplyReaderNestingTest, LeavesOutOnlyWhatHoldsTooDeepANesting) {
  const NestingRow& row = GetParam();
  const CommandOutcome outcome = reader_.read(reply(200, "application/json", row.body));
  // Whatever the reader hands over can be copied and written out, as the callers and their logs do.
  const CommandOutcome copy = outcome;
  EXPECT_EQ(writtenOut(copy), row.kept);
  // Depth alone must never make parsing fail: even 100,000 levels produce no deserialization line.
  EXPECT_TRUE(log_.linesStartingWith(kDeserializationFailed).empty()) << testing::PrintToString(log_.lines());
  const auto leftOut = log_.linesStartingWith(kLeftOut);
  // One left-out line per reply, however deep the dropped value went.
  EXPECT_EQ(leftOut.size(), row.leftOut ? 1u : 0u) << testing::PrintToString(log_.lines());
  if (!leftOut.empty()) {
    EXPECT_EQ(leftOut.front(), kLeftOut + std::to_string(ReplyReader::kMaximumNesting) + " deep");
  }
  // Untouched successes must round-trip exactly. Wrapping the result back under "result"
  // reproduces the body byte for byte, because each body is compact and has "result" as its only
  // member.
  if (const auto* result = std::get_if<BackendCommandResult>(&outcome); result && !row.leftOut) {
    // The whole tree came through: written out again, it is the text that was sent.
    EXPECT_EQ(nlohmann::json({{"result", result->result}}).dump(), row.body);
    EXPECT_EQ(result->resultText, row.body);
  }
}

constexpr std::size_t kLimit = ReplyReader::kMaximumNesting;

// A create's reply as the backend sends it, with one reported field nested `depth` deep beside others.
std::string createReplyWithDeepField(std::size_t depth) {
  // The deep field sits under the outer object, result and data, so the reply is depth + 3 deep.
  // Depth 64 gives 67, which the rows read whole, and depth 65 gives 68, which they cut.
  return R"({"result":{"data":{"ACL":{"*":{"read":true}},"createdAt":"2026-12-16T22:41:12.345Z","deep":)" +
         bareLists(depth) + R"(,"objectId":"Gx8bZ2kq"}}})";
}

// Each kind of nesting is tried at kLimit and at kLimit + 1, and at 100,000 to show any excess is
// handled the same way. The substr calls strip the 10-character {"result": prefix and the final
// brace, leaving the result text itself. A too-deep object member disappears together with its
// key, so the create reply keeps ACL, createdAt and objectId but loses deep. Too-deep lists come
// out as [[]].
INSTANTIATE_TEST_SUITE_P(
    Depths, ReplyReaderNestingTest,
    ::testing::Values(
        NestingRow{"ListsAtTheLimitAreRead", resultOfLists(kLimit),
                   resultOfLists(kLimit).substr(10, 2 * kLimit - 2), false},
        NestingRow{"ObjectsAtTheLimitAreRead", resultOfObjects(kLimit),
                   resultOfObjects(kLimit).substr(10, resultOfObjects(kLimit).size() - 11), false},
        NestingRow{"BareListsAtTheLimitAreParsed", bareLists(kLimit), "{}", false},
        NestingRow{"ListsOneDeeperLoseTheirThirdLevel", resultOfLists(kLimit + 1), "[[]]", true},
        NestingRow{"ObjectsOneDeeperLoseTheirThirdLevel", resultOfObjects(kLimit + 1), R"({"a":{}})", true},
        NestingRow{"BareListsOneDeeperLoseTheirThirdLevel", bareLists(kLimit + 1), "{}", true},
        NestingRow{"HundredThousandListsLoseTheirThirdLevel", resultOfLists(100'000), "[[]]", true},
        NestingRow{"HundredThousandObjectsLoseTheirThirdLevel", resultOfObjects(100'000), R"({"a":{}})",
                   true},
        NestingRow{"HundredThousandBareListsLoseTheirThirdLevel", bareLists(100'000), "{}", true},
        NestingRow{"DeepErrorDetailsLoseTheirThirdLevel",
                   "{\"code\":1,\"error\":\"e\",\"extra\":" + bareLists(100'000) + "}",
                   R"({"code":1,"error":"e","extra":[[]]})", true},
        // A record holds values 64 deep: such a field comes through whole.
        NestingRow{"SaveReplyFieldAsDeepAsARecordHoldsIsRead", createReplyWithDeepField(64),
                   createReplyWithDeepField(64).substr(10, createReplyWithDeepField(64).size() - 11), false},
        NestingRow{"SaveReplyKeepsItsIdentifierBesideAFieldOneDeeper", createReplyWithDeepField(65),
                   R"({"data":{"ACL":{"*":{"read":true}},"createdAt":"2026-12-16T22:41:12.345Z",)"
                   R"("objectId":"Gx8bZ2kq"}})",
                   true},
        NestingRow{"SaveReplyKeepsItsIdentifierBesideAHundredThousandLists",
                   createReplyWithDeepField(100'000),
                   R"({"data":{"ACL":{"*":{"read":true}},"createdAt":"2026-12-16T22:41:12.345Z",)"
                   R"("objectId":"Gx8bZ2kq"}})",
                   true}),
    [](const auto& row) { return std::string(row.param.name); });

class ReplyReaderTest : public ::testing::Test {
 protected:
  // Reads a reply that must succeed without logging anything. On failure it returns an empty
  // BackendCommandResult, so the caller's checks fail on content instead of std::get throwing.
  BackendCommandResult success(const HttpResponse& response) {
    const CommandOutcome outcome = reader_.read(response);
    EXPECT_TRUE(std::holds_alternative<BackendCommandResult>(outcome))
        << testing::PrintToString(log_.lines());
    EXPECT_TRUE(log_.lines().empty());
    return std::holds_alternative<BackendCommandResult>(outcome) ? std::get<BackendCommandResult>(outcome)
                                                                 : BackendCommandResult{};
  }

  test::RecordingLog log_;
  ReplyReader reader_{log_};
};

// A transport failure's details hold exactly code, error and temporary.
TEST_F(ReplyReaderTest, TransportFailureDetailsHoldExactlyThreeMembers) {
  // 401 is one of the final statuses, so temporary is false. The details are built by the reader,
  // since there is no reply object to keep.
  const auto outcome = reader_.read(reply(401, "", ""));
  const auto& error = std::get<BackendError>(outcome);
  EXPECT_EQ(error.details, nlohmann::json({{"code", 100},
                                           {"error", "Expected status code in (200-299), got 401"},
                                           {"temporary", false}}));
}

// An error reply keeps the whole object as details; an unreadable reply has empty details.
TEST_F(ReplyReaderTest, ErrorReplyKeepsTheWholeObject) {
  // extra holds a list with a nested null, showing the details keep every member and not just code
  // and error.
  const std::string body = R"({"code":101,"error":"object not found","extra":[1,{"a":null}]})";
  const auto error = std::get<BackendError>(reader_.read(reply(200, "application/json", body)));
  EXPECT_EQ(error.details, nlohmann::json::parse(body));
  // "nope" is not JSON, so there is no object to keep, and the details are an empty object rather
  // than null.
  const auto unreadable = std::get<BackendError>(reader_.read(reply(200, "application/json", "nope")));
  EXPECT_EQ(unreadable.details, nlohmann::json::object());
}

// The backend's text cannot forge or colour a log line, nor make one huge; the error keeps it whole.
TEST_F(ReplyReaderTest, LogLineEscapesAndCutsTheMessageButTheErrorKeepsIt) {
  const std::string forged = "bad\\u001b[31m\\nError: forged (Code: 0, Version: 1.2.19)";
  // The cut note reports the full length, 1524, which equals kMaxBytes + 500 only when
  // LogText::kMaxBytes is 1024.
  const std::string huge(LogText::kMaxBytes + 500, 'x');
  const auto first = std::get<BackendError>(
      reader_.read(reply(200, "application/json", R"({"code":1,"error":")" + forged + R"("})")));
  const auto second = std::get<BackendError>(
      reader_.read(reply(200, "application/json", R"({"code":2,"error":")" + huge + R"("})")));
  EXPECT_EQ(first.message, "bad\x1b[31m\nError: forged (Code: 0, Version: 1.2.19)");
  EXPECT_EQ(second.message, huge);
  // In the log the control characters appear as the escapes \x1B and \n. The huge message keeps
  // only its first kMaxBytes bytes, followed by a note of its full length.
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{
                "Error: bad\\x1B[31m\\nError: forged (Code: 0, Version: 1.2.19) (Code: 1, Version: 1.2.19)",
                "Error: " + std::string(LogText::kMaxBytes, 'x') +
                    " [cut; 1524 bytes in all] (Code: 2, Version: 1.2.19)"}));
}

// "result" null is a success with a null result; the body text travels along.
TEST_F(ReplyReaderTest, NullResultIsSuccess) {
  // 204 lies within 200-299, so the reply is a success. A "result" of null still counts as a
  // result, unlike a reply with neither result nor error, which the failure table treats as an
  // error.
  const std::string body = R"({"result":null})";
  const auto result = success(reply(204, "application/json", body));
  EXPECT_TRUE(result.result.is_null());
  EXPECT_EQ(result.resultText, body);
}

struct CharsetRow {
  const char* name;
  std::string contentType;
  std::string body;
};

// Reuses success() from ReplyReaderTest, so each charset row must also leave the log empty.
class ReplyReaderCharsetTest : public ReplyReaderTest, public ::testing::WithParamInterface<CharsetRow> {};

// The body is read in the reply's character set, UTF-8 when none is named.
TEST_P(ReplyReaderCharsetTest, ReadsTheBodyInItsCharacterSet) {
  // Every row spells the same name with é in its own encoding. After decoding, both the parsed
  // result and resultText are UTF-8.
  const auto result = success(reply(200, GetParam().contentType, GetParam().body));
  EXPECT_EQ(result.result, nlohmann::json({{"name", "Caf\u00e9"}}));
  EXPECT_EQ(result.resultText, "{\"result\":{\"name\":\"Caf\u00e9\"}}");
}

// Encodes ASCII as big-endian UTF-16, optionally after the FE FF byte order mark. Each character
// becomes a zero byte followed by the character itself, so "ab" without the mark gives the bytes
// 00 61 00 62.
std::string utf16be(std::string_view ascii, bool withMark) {
  std::string out = withMark ? std::string("\xfe\xff", 2) : std::string();
  for (const char c : ascii) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

// é is E9 in ISO-8859-1 and windows-1252, C3 A9 in UTF-8, and 00 E9 in UTF-16. The rows also show
// that a quoted charset, a missing space after the semicolon and mixed-case names are all
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Charsets, ReplyReaderCharsetTest,
    ::testing::Values(
        CharsetRow{"NoCharsetMeansUtf8", "application/json", "{\"result\":{\"name\":\"Caf\xc3\xa9\"}}"},
        CharsetRow{"Latin1", "application/json; charset=ISO-8859-1", "{\"result\":{\"name\":\"Caf\xe9\"}}"},
        CharsetRow{"QuotedWindows1252", "text/json;charset=\"windows-1252\"",
                   "{\"result\":{\"name\":\"Caf\xe9\"}}"},
        CharsetRow{"MediaTypeCaseIgnored", "Application/JSON; Charset=UTF-8",
                   "{\"result\":{\"name\":\"Caf\xc3\xa9\"}}"},
        CharsetRow{"Utf16WithByteOrderMark", "application/json; charset=utf-16",
                   utf16be("{\"result\":{\"name\":\"Caf", true) + std::string("\0\xe9", 2) +
                       utf16be("\"}}", false)}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace farrowcast
