#pragma once

#include <string>

namespace farrowcast::test {

// A WAV file (16-bit mono PCM at 8 kHz) holding a quiet tone of the given length: audio a web view plays
// from a loopback host without any encoder on the machine.
std::string toneWav(int seconds);

}  // namespace farrowcast::test
