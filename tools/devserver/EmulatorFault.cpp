/*
 * Describes and applies the faults the emulator can answer with. A fixed table ties each Kind to
 * the name used on the control API. preset gives a kind its default delay, canned answer, charset
 * or gzip flag. fromJson checks a control object strictly and overlays its fields on that preset,
 * and toJson writes a fault back with the same field names. encode re-encodes a finished reply
 * body, transcoding it to the fault's charset and then gzipping it.
 */
#include "tools/devserver/EmulatorFault.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace farrowcast::devserver {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
// Ten minutes, the largest delayMs accepted.
constexpr std::chrono::milliseconds kLongestDelay{600000};
// The largest times accepted for one fault.
constexpr int kMostTimes = 1000;

struct KindName {
  EmulatorFault::Kind kind;
  const char* name;
};
// kindName and fromJson both search this table linearly; a Kind missing here would print as "?"
// and could not be parsed.
constexpr std::array<KindName, 12> kKinds = {{{EmulatorFault::Kind::Status, "status"},
                                              {EmulatorFault::Kind::Delay, "delay"},
                                              {EmulatorFault::Kind::Temporary, "temporary"},
                                              {EmulatorFault::Kind::Code101, "code101"},
                                              {EmulatorFault::Kind::Html, "html"},
                                              {EmulatorFault::Kind::NotJson, "notJson"},
                                              {EmulatorFault::Kind::Empty, "empty"},
                                              {EmulatorFault::Kind::Gzip, "gzip"},
                                              {EmulatorFault::Kind::Charset, "charset"},
                                              {EmulatorFault::Kind::ResultAndError, "resultAndError"},
                                              {EmulatorFault::Kind::NullResult, "nullResult"},
                                              {EmulatorFault::Kind::Reply, "reply"}}};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Code points of UTF-8 text; a malformed byte stands for itself (as Latin-1).
std::vector<char32_t> codePoints(const std::string& text) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the count of continuation bytes: 0xxxxxxx none, 110xxxxx one,
    // 1110xxxx two, 11110xxx three; anything else, such as a stray continuation byte, is invalid.
    const int extra = lead < 0x80           ? 0
                      : (lead >> 5) == 0x6  ? 1
                      : (lead >> 4) == 0xE  ? 2
                      : (lead >> 3) == 0x1E ? 3
                                            : -1;
    // A sequence that would run past the end is invalid. The lead keeps only its payload bits:
    // 0xC3 masked with 0x1F gives 0x03, then continuation 0xA9 yields (0x03 << 6) | 0x29 = 0xE9.
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    char32_t point = extra <= 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    // On a bad sequence only the lead byte is emitted as itself and the scan resumes one byte
    // later, so the following bytes are decoded anew.
    if (!valid) {
      points.push_back(lead);
      ++i;
      continue;
    }
    points.push_back(point);
    i += static_cast<size_t>(extra) + 1;
  }
  return points;
}

std::string transcode(const std::string& utf8, const std::string& charset) {
  const std::string name = lower(charset);
  // Code points above 0xFF have no Latin-1 byte and become '?'. Bytes that were malformed UTF-8
  // come back unchanged, since they were kept as their own values.
  if (name == "iso-8859-1" || name == "latin1" || name == "iso_8859-1") {
    std::string out;
    for (const char32_t point : codePoints(utf8))
      out += point <= 0xFF ? static_cast<char>(point) : '?';
    return out;
  }
  const bool utf16 = name == "utf-16" || name == "utf-16be" || name == "utf-16le";
  // Any other charset name leaves the bytes as UTF-8.
  if (!utf16)
    return utf8;
  const bool little = name == "utf-16le";
  std::string out;
  // Writes one 16-bit unit high byte first, or low byte first for utf-16le; plain utf-16 is
  // big-endian behind the byte order mark FE FF.
  auto unit = [&](char16_t value) {
    const char high = static_cast<char>(value >> 8);
    const char low = static_cast<char>(value & 0xFF);
    out += little ? low : high;
    out += little ? high : low;
  };
  if (name == "utf-16")
    unit(0xFEFF);
  for (const char32_t point : codePoints(utf8)) {
    // Points beyond 0xFFFF become a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, whose top ten
    // bits 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00.
    if (point >= 0x10000) {
      unit(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
      unit(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    } else {
      unit(static_cast<char16_t>(point));
    }
  }
  return out;
}

std::string gzipped(const std::string& data) {
  z_stream stream{};
  // 31: a gzip wrapper around deflate with the largest window.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return data;
  // A single deflate call with Z_FINISH has to finish the stream, so the buffer is sized from
  // deflateBound plus slack for the gzip header and trailer.
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // If deflate did not reach the end of the stream, or setup failed above, the uncompressed input
  // is returned.
  return status == Z_STREAM_END ? out : data;
}

}  // namespace

const char* EmulatorFault::kindName(Kind kind) {
  for (const KindName& entry : kKinds) {
    if (entry.kind == kind)
      return entry.name;
  }
  return "?";
}

// Kinds without an answer (delay, gzip, charset) keep the backend's normal reply and only delay or
// re-encode it. reply starts with an empty body, and fromJson requires one.
EmulatorFault EmulatorFault::preset(Kind kind) {
  EmulatorFault fault;
  fault.kind = kind;
  switch (kind) {
    case Kind::Status:
      fault.answer = Answer{503, "text/plain; charset=utf-8", ""};
      break;
    case Kind::Delay:
      fault.delay = std::chrono::milliseconds(65000);
      break;
    case Kind::Temporary:
      fault.answer =
          Answer{200, kJson, R"({"code":1,"error":"emulated temporary failure","temporary":true})"};
      break;
    case Kind::Code101:
      fault.answer = Answer{200, kJson, R"({"code":101,"error":"object not found for update"})"};
      break;
    case Kind::Html:
      fault.answer = Answer{200, "text/html; charset=utf-8",
                            "<!DOCTYPE html>\n<html><head><title>Maintenance</title></head>"
                            "<body><h1>Back soon</h1></body></html>\n"};
      break;
    case Kind::NotJson:
      fault.answer = Answer{200, kJson, "this is not JSON {"};
      break;
    case Kind::Empty:
      fault.answer = Answer{200, kJson, ""};
      break;
    case Kind::Gzip:
      fault.gzip = true;
      break;
    case Kind::Charset:
      fault.charset = "iso-8859-1";
      break;
    case Kind::ResultAndError:
      fault.answer = Answer{200, kJson, R"({"result":{},"code":2,"error":"emulated result and error"})"};
      break;
    case Kind::NullResult:
      fault.answer = Answer{200, kJson, R"({"result":null})"};
      break;
    case Kind::Reply:
      fault.answer = Answer{200, kJson, ""};
      break;
  }
  return fault;
}

std::optional<EmulatorFault> EmulatorFault::fromJson(const nlohmann::json& object, std::string& error) {
  if (!object.is_object()) {
    error = "a fault must be a JSON object";
    return std::nullopt;
  }
  const auto kindIt = object.find("kind");
  if (kindIt == object.end() || !kindIt->is_string()) {
    error = "a fault needs a \"kind\" text";
    return std::nullopt;
  }
  // Kind names must match exactly, case included.
  const auto entry = std::find_if(kKinds.begin(), kKinds.end(),
                                  [&](const KindName& k) { return k.name == kindIt->get<std::string>(); });
  if (entry == kKinds.end()) {
    error = "unknown fault kind: " + kindIt->get<std::string>();
    return std::nullopt;
  }
  // Fields are applied on top of the kind's preset, so any field not given keeps the preset's
  // value.
  EmulatorFault fault = preset(entry->kind);
  static const std::array<std::string, 8> kFields = {"kind",        "times", "delayMs", "status",
                                                     "contentType", "body",  "charset", "gzip"};
  // Any key outside the eight known fields rejects the whole fault.
  for (const auto& [key, value] : object.items()) {
    if (std::find(kFields.begin(), kFields.end(), key) == kFields.end()) {
      error = "unknown fault field: " + key;
      return std::nullopt;
    }
  }
  // An absent key succeeds and leaves into untouched; a present key must be an integer within low
  // and high, both inclusive.
  auto integer = [&](const char* key, long low, long high, long& into) {
    const auto it = object.find(key);
    if (it == object.end())
      return true;
    if (!it->is_number_integer() || it->get<long>() < low || it->get<long>() > high) {
      error = std::string("\"") + key + "\" must be a whole number from " + std::to_string(low) + " to " +
              std::to_string(high);
      return false;
    }
    into = it->get<long>();
    return true;
  };
  auto text = [&](const char* key, std::optional<std::string>& into) {
    const auto it = object.find(key);
    if (it == object.end())
      return true;
    if (!it->is_string()) {
      error = std::string("\"") + key + "\" must be a text";
      return false;
    }
    into = it->get<std::string>();
    return true;
  };
  long times = fault.times;
  long delay = fault.delay.count();
  // -1 marks a status that was not given, since valid ones start at 100.
  long status = -1;
  std::optional<std::string> contentType, body, charset;
  // Checks stop at the first bad field, and its message is left in error.
  if (!integer("times", 1, kMostTimes, times) || !integer("delayMs", 0, kLongestDelay.count(), delay) ||
      !integer("status", 100, 599, status) || !text("contentType", contentType) || !text("body", body) ||
      !text("charset", charset))
    return std::nullopt;
  if (const auto it = object.find("gzip"); it != object.end()) {
    if (!it->is_boolean()) {
      error = "\"gzip\" must be true or false";
      return std::nullopt;
    }
    fault.gzip = it->get<bool>();
  }
  if (fault.kind == Kind::Reply && !body) {
    error = "a \"reply\" fault needs a \"body\"";
    return std::nullopt;
  }
  fault.times = static_cast<int>(times);
  fault.delay = std::chrono::milliseconds(delay);
  // Giving status, contentType or body on a kind without an answer creates one. For example,
  // {"kind":"delay","status":502} waits 65000 ms and then answers 502 with the JSON content type
  // and an empty body, instead of the normal reply.
  if (status >= 0 || contentType || body) {
    if (!fault.answer)
      fault.answer = Answer{200, kJson, ""};
    if (status >= 0)
      fault.answer->status = static_cast<int>(status);
    if (contentType)
      fault.answer->contentType = *contentType;
    if (body)
      fault.answer->body = *body;
  }
  if (charset)
    fault.charset = *charset;
  return fault;
}

// Fields in their unset state (no answer, empty charset, gzip false) are left out.
nlohmann::json EmulatorFault::toJson() const {
  nlohmann::json object = {{"kind", kindName(kind)}, {"times", times}, {"delayMs", delay.count()}};
  if (answer) {
    object["status"] = answer->status;
    object["contentType"] = answer->contentType;
    object["body"] = answer->body;
  }
  if (!charset.empty())
    object["charset"] = charset;
  if (gzip)
    object["gzip"] = true;
  return object;
}

// Transcoding runs before gzip, so the compressed bytes are the transcoded text. The media type is
// kept and its parameters replaced: application/json; charset=utf-8 with iso-8859-1 becomes
// application/json; charset=iso-8859-1.
void EmulatorFault::encode(std::string& body, std::string& contentType) const {
  if (!charset.empty()) {
    body = transcode(body, charset);
    contentType = contentType.substr(0, contentType.find(';')) + "; charset=" + charset;
  }
  if (gzip)
    body = gzipped(body);
}

}  // namespace farrowcast::devserver
