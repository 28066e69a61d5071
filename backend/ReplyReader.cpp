#include "backend/ReplyReader.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "backend/BackendClientVersion.h"
#include "platform/HttpText.h"
#include "platform/Log.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"

namespace farrowcast {
namespace {

constexpr std::array<std::string_view, 3> kAcceptedMediaTypes = {"application/json", "text/json",
                                                                 "text/javascript"};
constexpr const char* kAcceptedMediaTypesText = "(application/json, text/json, text/javascript)";

bool isAcceptedMediaType(std::string_view mediaType) {
  return std::any_of(kAcceptedMediaTypes.begin(), kAcceptedMediaTypes.end(),
                     [&](std::string_view accepted) { return equalsIgnoringAsciiCase(mediaType, accepted); });
}

// Text read as an integer: leading white space, an optional sign, then the digits up to the first other
// character ("12abc" is 12); no digits give 0, and too many for a long give its nearest limit.
long integerOfText(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    negative = text[at++] == '-';
  // Gathered as a negative number, which has room for LONG_MIN.
  long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const int digit = text[at] - '0';
    if (value < (LONG_MIN + digit) / 10)
      return negative ? LONG_MIN : LONG_MAX;
    value = value * 10 - digit;
  }
  if (negative)
    return value;
  return value == LONG_MIN ? LONG_MAX : -value;
}

// The "code" member as an integer: numbers truncated into range, text read as an integer, anything
// else 0.
long readCode(const nlohmann::json& reply) {
  const auto it = reply.find("code");
  if (it == reply.end())
    return 0;
  if (it->is_string())
    return integerOfText(it->get_ref<const std::string&>());
  if (it->is_number_integer())
    return it->is_number_unsigned()
               ? static_cast<long>(std::min<std::uint64_t>(it->get<std::uint64_t>(), LONG_MAX))
               : static_cast<long>(it->get<std::int64_t>());
  if (it->is_number_float()) {
    const double value = it->get<double>();
    if (value >= static_cast<double>(LONG_MAX))
      return LONG_MAX;
    if (value <= static_cast<double>(LONG_MIN))
      return LONG_MIN;
    return static_cast<long>(value);
  }
  return 0;
}

// The "error" member as a message: text as it is, a number or boolean as its JSON text; null, lists and
// objects give no message (they stay in the details).
std::optional<std::string> readMessage(const nlohmann::json& value) {
  if (value.is_string())
    return value.get<std::string>();
  if (value.is_number() || value.is_boolean())
    return value.dump();
  return std::nullopt;
}

// Header values are octets; read them as ISO-8859-1 so that any byte gives valid text.
std::string headerText(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

const char* typeName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::null:
      return "null";
    default:
      return "a number";
  }
}

// A value left out while parsing leaves a placeholder where an object held it (a list's own are removed by
// the parser). Only the levels around the values left out whole can hold one.
void eraseLeftOut(nlohmann::json& value, std::size_t depth) {
  if (!value.is_object() && !value.is_array())
    return;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end();) {
      if (it->is_discarded()) {
        it = value.erase(it);
        continue;
      }
      ++it;
    }
  }
  if (depth + 1 < ReplyReader::kWholeValueDepth) {
    for (auto& item : value)
      eraseLeftOut(item, depth + 1);
  }
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

}  // namespace

ReplyReader::ContentType ReplyReader::parseContentType(std::string_view value) {
  ContentType parsed;
  const auto semicolon = value.find(';');
  parsed.mediaType = std::string(trimHttpSpace(value.substr(0, semicolon)));
  std::string_view rest =
      semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon + 1);
  while (!rest.empty()) {
    const auto next = rest.find(';');
    const std::string_view parameter = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    const auto equals = parameter.find('=');
    if (equals == std::string_view::npos ||
        !equalsIgnoringAsciiCase(trimHttpSpace(parameter.substr(0, equals)), "charset"))
      continue;
    std::string_view charset = trimHttpSpace(parameter.substr(equals + 1));
    if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
      charset = charset.substr(1, charset.size() - 2);
    if (!charset.empty())
      parsed.charset = std::string(charset);
    break;
  }
  return parsed;
}

std::optional<std::string> ReplyReader::decodeBody(std::string_view body,
                                                   const std::optional<std::string>& charset) {
  if (body.empty())
    return std::string();
  const std::string name = charset.value_or("UTF-8");
  // An empty name would open the process's default converter, and a NUL would cut the name short.
  if (name.empty() || name.find('\0') != std::string::npos)
    return std::nullopt;
  if (body.size() > static_cast<std::size_t>(INT32_MAX))
    return std::nullopt;

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status) || !converter)
    return std::nullopt;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status))
    return std::nullopt;

  const auto length = static_cast<int32_t>(body.size());
  int32_t needed = ucnv_toUChars(converter.get(), nullptr, 0, body.data(), length, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
    return std::nullopt;
  status = U_ZERO_ERROR;
  std::vector<UChar> text(static_cast<std::size_t>(needed) + 1);
  ucnv_resetToUnicode(converter.get());
  ucnv_toUChars(converter.get(), text.data(), static_cast<int32_t>(text.size()), body.data(), length,
                &status);
  if (U_FAILURE(status))
    return std::nullopt;

  int32_t utf8Length = 0;
  u_strToUTF8(nullptr, 0, &utf8Length, text.data(), needed, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
    return std::nullopt;
  status = U_ZERO_ERROR;
  std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
  u_strToUTF8(utf8.data(), utf8Length, nullptr, text.data(), needed, &status);
  if (U_FAILURE(status))
    return std::nullopt;
  return utf8;
}

CommandOutcome ReplyReader::read(const HttpResponse& response) const {
  if (!response.received)
    return fail(transportFailure(response.transportError, !response.refused));
  if (response.status < 200 || response.status > 299) {
    const std::string description = "Expected status code in (200-299), got " +
                                    NumberText::integer(std::clamp<long>(response.status, INT_MIN, INT_MAX));
    return fail(transportFailure(description, response.status != 401 && response.status != 500));
  }
  const ContentType contentType = parseContentType(response.contentType);
  if (!response.body.empty() && !isAcceptedMediaType(contentType.mediaType)) {
    const std::string got = response.contentType.empty() ? "(null)" : headerText(contentType.mediaType);
    return fail(transportFailure(
        std::string("Expected content type ") + kAcceptedMediaTypesText + ", got " + got, true));
  }

  const auto text = decodeBody(response.body, contentType.charset);
  if (!text) {
    BackendError error;
    error.message = "The reply could not be read in the character set " +
                    headerText(contentType.charset.value_or("UTF-8"));
    return fail(std::move(error));
  }
  return readJson(*text);
}

CommandOutcome ReplyReader::readJson(const std::string& text) const {
  nlohmann::json reply;
  std::string readerError;
  bool tooDeep = false;
  bool heldValueCut = false;
  // Lists and objects past the limit are left out as they are met, so no deep tree is ever built; the
  // parse still runs to the end, without recursion, to report a syntax error as such. The value at
  // kWholeValueDepth that held one goes with it, so that no value is handed on cut.
  const nlohmann::json::parser_callback_t leaveOutDeep = [&](int depth, nlohmann::json::parse_event_t event,
                                                             const nlohmann::json&) {
    using Event = nlohmann::json::parse_event_t;
    const auto level = static_cast<std::size_t>(depth);
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        // `depth` counts the lists and objects around the one that opens.
        if (level == kWholeValueDepth)
          heldValueCut = false;
        if (level < kMaximumNesting)
          return true;
        tooDeep = true;
        heldValueCut = true;
        return false;
      case Event::object_end:
      case Event::array_end:
        // Here `depth` counts those around the one that closes.
        return !(level == kWholeValueDepth && heldValueCut);
      default:
        return true;
    }
  };
  try {
    reply = nlohmann::json::parse(text, leaveOutDeep);
  } catch (const nlohmann::json::exception& error) {  // syntax, and numbers out of range
    readerError = error.what();
  }
  if (readerError.empty() && tooDeep) {
    eraseLeftOut(reply, 0);
    log_.write("Left out of the reply a value with lists and objects nested more than " +
               NumberText::integer(kMaximumNesting) + " deep");
  }
  if (readerError.empty() && !reply.is_object() && !reply.is_array())
    readerError =
        std::string("The reply's top-level value is ") + typeName(reply) + ", not an object or an array";
  if (!readerError.empty()) {
    log_.write("JSON deserialization failed. Error trace is: " + LogText::escaped(readerError));
    return fail(BackendError{});
  }

  if (reply.is_array()) {
    BackendError error;
    error.message = "Expected a JSON object in the reply, got an array";
    return fail(std::move(error));
  }
  if (const auto it = reply.find("error"); it != reply.end()) {
    BackendError error;
    error.code = readCode(reply);
    error.message = readMessage(*it);
    error.details = std::move(reply);
    return fail(std::move(error));
  }
  if (const auto it = reply.find("result"); it != reply.end()) {
    nlohmann::json result = std::move(*it);
    return BackendCommandResult{std::move(result), text};
  }
  BackendError error;
  error.code = readCode(reply);
  error.details = std::move(reply);
  return fail(std::move(error));
}

BackendError ReplyReader::transportFailure(std::string description, bool temporary) const {
  BackendError error;
  error.code = BackendError::kConnectionFailed;
  error.message = description;
  error.details = {
      {"code", BackendError::kConnectionFailed}, {"error", std::move(description)}, {"temporary", temporary}};
  return error;
}

BackendError ReplyReader::fail(BackendError error) const {
  // The message may be the backend's own text: escaped and cut in the line, whole in the error.
  log_.write("Error: " + (error.message ? LogText::escaped(*error.message) : std::string("(null)")) +
             " (Code: " + NumberText::integer(error.code) +
             ", Version: " + std::string(backendClientVersion) + ")");
  return error;
}

}  // namespace farrowcast
