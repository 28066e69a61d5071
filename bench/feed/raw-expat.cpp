// The yardstick for farrowcast-feed: reads a file into memory and parses it with empty expat handlers.
#include <expat.h>

#include <cstdio>
#include <string>

namespace {
void XMLCALL onStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL onEnd(void*, const XML_Char*) {}
void XMLCALL onCharacters(void*, const XML_Char*, int) {}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: raw-expat FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::string document;
  std::fseek(file, 0, SEEK_END);
  document.resize(static_cast<std::size_t>(std::ftell(file)));
  std::rewind(file);
  const bool read = std::fread(document.data(), 1, document.size(), file) == document.size();
  std::fclose(file);
  if (!read) {
    std::perror(argv[1]);
    return 1;
  }
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetElementHandler(parser, onStart, onEnd);
  XML_SetCharacterDataHandler(parser, onCharacters);
  const bool ok =
      XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok ? 0 : 1;
}
