/*
 * Compresses text in one deflate call at the best level, as a gzip stream or a zlib stream
 * depending on the requested Compression, and throws std::runtime_error when zlib cannot start or
 * finish.
 */
#include "tests/support/Compression.h"

#include <zlib.h>

#include <stdexcept>

namespace farrowcast::test {

std::string compress(std::string_view text, Compression compression) {
  z_stream stream{};
  // 15 window bits give the zlib format; 16 more ask for a gzip wrapper instead.
  const int windowBits = compression == Compression::Gzip ? 15 + 16 : 15;
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives the largest possible output, so one Z_FINISH call can complete; the string
  // is then cut to total_out.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  // zlib's input pointer is not const, but deflate only reads from it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    throw std::runtime_error("deflate did not finish");
  }
  return out;
}

}  // namespace farrowcast::test
