/*
 * Measures expat alone: every handler is empty, so the time is the parser's own. A slice of 0
 * feeds the whole document in one call; otherwise slices go in order and the loop stops at the
 * first failure. The closing call with the final flag reports an unfinished document, and the
 * parser is freed either way.
 */
#include "bench/feed/RawExpat.h"

#include <expat.h>

#include <algorithm>

namespace farrowcast::bench {
namespace {
void XMLCALL onStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL onEnd(void*, const XML_Char*) {}
void XMLCALL onCharacters(void*, const XML_Char*, int) {}
}  // namespace

bool parseWithEmptyHandlers(std::string_view document, std::size_t slice) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetElementHandler(parser, onStart, onEnd);
  XML_SetCharacterDataHandler(parser, onCharacters);
  if (slice == 0)
    slice = document.size();
  bool ok = true;
  for (std::size_t offset = 0; ok && offset < document.size(); offset += slice) {
    const std::size_t length = std::min(slice, document.size() - offset);
    ok = XML_Parse(parser, document.data() + offset, static_cast<int>(length), XML_FALSE) == XML_STATUS_OK;
  }
  ok = ok && XML_Parse(parser, nullptr, 0, XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok;
}

}  // namespace farrowcast::bench
