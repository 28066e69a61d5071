#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "backend/BackendCommandResult.h"
#include "backend/HttpRequest.h"

namespace farrowcast {

class Log;

// Turns what came back for one attempt into its outcome, and logs every failure as it is made. Plain
// logic: no network, no threads of its own; safe to use from several threads at once.
class ReplyReader final {
 public:
  // How deeply lists and objects may nest in a reply. A deeper one is left out while the reply is parsed,
  // before any of it is built, so that nothing that walks a reply later can run out of stack; the rest of
  // the reply is read (a save's identifier and times among it).
  // Room for the deepest value a record keeps (64) inside a save reply's object, its "result" and that
  // result's "data"; the push layer, which knows both, checks that they agree.
  static constexpr std::size_t kMaximumNesting = 67;
  // The level of the values left out whole when they hold one nested too deeply (in a save reply, the
  // fields of the result's "data"), rather than handed on cut; the levels around them only lose that
  // member.
  static constexpr std::size_t kWholeValueDepth = 3;

  explicit ReplyReader(Log& log) : log_(log) {}

  CommandOutcome read(const HttpResponse& response) const;

  // A Content-Type value taken apart: the media type (parameters dropped, spaces trimmed, as sent) and the
  // "charset" parameter when there is one.
  struct ContentType {
    std::string mediaType;
    std::optional<std::string> charset;
  };
  static ContentType parseContentType(std::string_view value);

  // The body as UTF-8 text, read in the named character set (UTF-8 when none); nothing when the set is
  // unknown or the bytes are not valid in it.
  static std::optional<std::string> decodeBody(std::string_view body,
                                               const std::optional<std::string>& charset);

 private:
  BackendError transportFailure(std::string description, bool temporary) const;
  BackendError fail(BackendError error) const;
  CommandOutcome readJson(const std::string& text) const;

  Log& log_;
};

}  // namespace farrowcast
