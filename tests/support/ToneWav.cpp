/*
 * Builds a 44-byte WAV header followed by a 440 Hz sine at amplitude 2000; put writes each field
 * little-endian.
 */
#include "tests/support/ToneWav.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace farrowcast::test {

namespace {

void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
  }
}

}  // namespace

std::string toneWav(int seconds) {
  constexpr std::uint32_t kRate = 8000;
  const std::uint32_t samples = kRate * static_cast<std::uint32_t>(seconds);
  const std::uint32_t dataBytes = samples * 2;
  std::string wav = "RIFF";
  // The size of everything after this field's 8 bytes: 36 header bytes plus the data. One second
  // gives 16000 data bytes and 16036 here.
  put(wav, 36 + dataBytes, 4);
  wav += "WAVEfmt ";
  put(wav, 16, 4);
  put(wav, 1, 2);  // PCM
  put(wav, 1, 2);  // mono
  put(wav, kRate, 4);
  put(wav, kRate * 2, 4);
  put(wav, 2, 2);
  put(wav, 16, 2);
  wav += "data";
  put(wav, dataBytes, 4);
  wav.reserve(wav.size() + dataBytes);
  for (std::uint32_t i = 0; i < samples; ++i) {
    const double sample = 2000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / kRate);
    // A negative sample keeps its two's-complement bits through both casts.
    put(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(sample))), 2);
  }
  return wav;
}

}  // namespace farrowcast::test
