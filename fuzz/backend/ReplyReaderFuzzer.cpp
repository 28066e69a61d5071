// Input: two bytes of status (0 means no response at all), the Content-Type value up to the first
// newline, then the body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backend/ReplyReader.h"
#include "platform/Log.h"

namespace {

class DiscardingLog final : public farrowcast::Log {
 public:
  void write(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  farrowcast::HttpResponse response;
  response.status = ((data[0] << 8) | data[1]) % 600;
  response.received = response.status != 0;
  response.transportError = "no response";
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto newline = rest.find('\n');
  response.contentType = std::string(rest.substr(0, newline));
  if (newline != std::string_view::npos)
    response.body = std::string(rest.substr(newline + 1));

  DiscardingLog log;
  const farrowcast::ReplyReader reader(log);
  const auto outcome = reader.read(response);
  if (const auto* error = std::get_if<farrowcast::BackendError>(&outcome))
    (void)error->isTemporary();
  return 0;
}
