#include "platform/RandomUuidGenerator.h"

#include <openssl/rand.h>
#include <uuid/uuid.h>

namespace farrowcast {

// The bytes come from OpenSSL's generator: libuuid's own random path costs several system calls per
// UUID, which showed in the per-request signing cost. libuuid still writes the canonical text.
std::string RandomUuidGenerator::makeUuid() {
  uuid_t raw;
  if (RAND_bytes(raw, sizeof raw) != 1)
    uuid_generate_random(raw);
  raw[6] = static_cast<unsigned char>((raw[6] & 0x0F) | 0x40);  // version 4
  raw[8] = static_cast<unsigned char>((raw[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char text[37];
  uuid_unparse_upper(raw, text);
  return std::string(text, 36);
}

}  // namespace farrowcast
