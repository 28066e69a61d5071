#include "tools/farrowcast-feed/JsonOutput.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/LogText.h"
#include "platform/Utf8.h"

namespace farrowcast {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;

// The high bit of each byte of word below limit (at most 0x80), and perhaps of bytes after the first such
// byte; none when there is no such byte.
constexpr std::uint64_t bytesBelow(std::uint64_t word, std::uint64_t limit) {
  return (word - kOnes * limit) & ~word & kHighs;
}

// The high bit of each byte of word equal to byte, and perhaps of bytes after the first such byte.
constexpr std::uint64_t bytesEqual(std::uint64_t word, unsigned char byte) {
  return bytesBelow(word ^ (kOnes * byte), 1);
}

// Marks bytes that need an escape or may start one: a C0 control, '"', '\\', DEL, and 0xC2 and 0xE2, with
// which every other terminal control begins (see LogText::isTerminalControl). The lowest mark is the first
// such byte of the word; values are mostly plain text, which this passes over a word at a time.
constexpr std::uint64_t escapeMarks(std::uint64_t word) {
  // 0xC2 and 0xE2 differ only in the bit 0x20, which the mask clears: one test finds both.
  return bytesBelow(word, 0x20) | bytesEqual(word, '"') | bytesEqual(word, '\\') | bytesEqual(word, 0x7F) |
         bytesEqual(word & (kOnes * 0xDF), 0xC2);
}

bool needsEscape(unsigned char byte) {
  return byte == '"' || byte == '\\' || LogText::isTerminalControl(byte);
}

}  // namespace

JsonOutput::JsonOutput(std::FILE* stream) : stream_(stream) {
  pending_.reserve(kBlock);
}

JsonOutput::~JsonOutput() {
  drain();
}

void JsonOutput::raw(std::string_view text) {
  pending_.append(text);
  if (pending_.size() >= kBlock) {
    drain();
  }
}

void JsonOutput::string(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  pending_ += '"';
  std::size_t start = 0;
  std::size_t index = 0;
  while (index < value.size()) {
    if (value.size() - index >= sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, value.data() + index, sizeof word);
      const std::uint64_t marks = escapeMarks(word);
      if (marks == 0) {
        index += sizeof word;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little) {
        index += static_cast<std::size_t>(std::countr_zero(marks) / 8);
      }
    }
    const auto byte = static_cast<unsigned char>(value[index]);
    std::size_t length = 1;
    unsigned point = byte;
    if (byte > 0x7F) {
      char32_t character = 0;
      length = utf8SequenceAt(value, index, character);
      if (length == 0 || !LogText::isTerminalControl(character)) {
        // Past the whole character, so that the next word starts at a character of its own.
        index += std::max<std::size_t>(length, 1);
        continue;
      }
      point = static_cast<unsigned>(character);
    } else if (!needsEscape(byte)) {
      ++index;
      continue;
    }
    raw(value.substr(start, index - start));
    start = index += length;
    switch (point) {
      case '"':
        raw("\\\"");
        break;
      case '\\':
        raw("\\\\");
        break;
      case '\n':
        raw("\\n");
        break;
      case '\r':
        raw("\\r");
        break;
      case '\t':
        raw("\\t");
        break;
      default: {
        const char escaped[] = {'\\',
                                'u',
                                kHex[point >> 12],
                                kHex[(point >> 8) & 0xf],
                                kHex[(point >> 4) & 0xf],
                                kHex[point & 0xf]};
        raw(std::string_view(escaped, sizeof escaped));
      }
    }
  }
  raw(value.substr(start));
  raw("\"");
}

void JsonOutput::drain() {
  std::fwrite(pending_.data(), 1, pending_.size(), stream_);
  pending_.clear();
}

bool JsonOutput::flush() {
  drain();
  return std::fflush(stream_) == 0 && !std::ferror(stream_);
}

}  // namespace farrowcast
