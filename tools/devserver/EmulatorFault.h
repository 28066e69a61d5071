#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace farrowcast::devserver {

// One planned misbehaviour of the backend emulator. Faults wait in a FIFO queue; the next request to /2/*
// takes the one in front, which then answers `times` consecutive requests before the next fault's turn.
//
// As JSON (POST /_emulator/faults takes an array of these objects, or one object):
//   "kind"         required, one of the kinds below
//   "times"        how many consecutive requests it answers, 1 to 1000 (default 1)
//   "delayMs"      wait this long before answering, 0 to 600000; the wait ends early when the emulator
//                  stops. What comes after the wait is the kind's answer (for "delay": the normal one).
//   "status"       HTTP status of the answer (100 to 599)
//   "contentType"  whole Content-Type value of the answer
//   "body"         the answer's text (UTF-8). Giving "status", "contentType" or "body" makes any kind
//                  answer with a reply of its own instead of handling the request.
//   "charset"      re-encode the answer's body in this character set and name it in Content-Type:
//                  "utf-8", "iso-8859-1" (characters above U+00FF become "?"), "utf-16" (with a byte order
//                  mark, big-endian), "utf-16be", "utf-16le"; any other name is named but the bytes stay
//                  UTF-8 (a body the client cannot read in the named set)
//   "gzip"         true: gzip the answer's body and send "Content-Encoding: gzip"
//
// Kinds, and what each answers when the fields above do not say otherwise. "the request is handled"
// means it is checked and applied as usual (signature, create/update) and answered with its normal reply:
//   "status"          status 503, an empty text/plain body; the request is not handled
//   "delay"           delayMs 65000, then the request is handled
//   "temporary"       200 {"code": 1, "error": "emulated temporary failure", "temporary": true}
//   "code101"         200 {"code": 101, "error": "object not found for update"}
//   "html"            200 text/html; charset=utf-8, a small HTML page
//   "notJson"         200 application/json; charset=utf-8, a body that is not JSON
//   "empty"           200 application/json; charset=utf-8, an empty body
//   "gzip"            the request is handled; its reply is gzipped
//   "charset"         the request is handled; its reply is in ISO-8859-1 unless "charset" names another set
//   "resultAndError"  200 {"result": {}, "code": 2, "error": "emulated result and error"}
//   "nullResult"      200 {"result": null}
//   "reply"           200 application/json; charset=utf-8 with "body" (required for this kind)
struct EmulatorFault {
  enum class Kind {
    Status,
    Delay,
    Temporary,
    Code101,
    Html,
    NotJson,
    Empty,
    Gzip,
    Charset,
    ResultAndError,
    NullResult,
    Reply
  };
  struct Answer {
    int status = 200;
    std::string contentType;
    std::string body;
  };

  Kind kind = Kind::Status;
  int times = 1;
  std::chrono::milliseconds delay{0};
  std::optional<Answer> answer;  // set: answer with this instead of handling the request
  std::string charset;           // empty: leave the body as it is
  bool gzip = false;

  // The kind with its defaults, ready to adjust.
  static EmulatorFault preset(Kind kind);
  // Sets the error text and returns nothing for an unknown kind or a field of the wrong type or range.
  static std::optional<EmulatorFault> fromJson(const nlohmann::json& object, std::string& error);
  nlohmann::json toJson() const;
  static const char* kindName(Kind kind);

  // The answer after the fault's re-encoding: body bytes and Content-Type, plus whether it is gzipped.
  void encode(std::string& body, std::string& contentType) const;
};

}  // namespace farrowcast::devserver
