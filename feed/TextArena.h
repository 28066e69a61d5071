#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "feed/SharedText.h"

namespace farrowcast {

// Keeps the reader's texts in large blocks rather than in heap blocks of their own: a feed of thousands of
// items would otherwise make and free several small allocations per item. Each text is a span placed in a
// block just before its bytes, and a record's SharedText holds the block through it, so a block goes when
// the last text in it goes. Only one text at a time, the one being written, may hold the free end of the
// current block (claim); every other text has a fixed room.
class TextArena final {
 public:
  using Span = SharedText::Span;

  // A text still being written. Its bytes may grow in place up to limit; reserve is the room it keeps when it
  // gives the free end of the block back.
  struct Open {
    std::shared_ptr<Span> span;
    char* bytes = nullptr;
    char* reserve = nullptr;
    char* limit = nullptr;

    explicit operator bool() const { return span != nullptr; }
    char* end() const { return bytes + span->size; }
  };

  // An empty text at the end of the current block.
  Open open();
  // A finished text holding bytes. No text may hold a claim.
  SharedText copy(std::string_view bytes);
  // Gives text the free end of the current block when its room ends where that begins.
  void claim(Open& text);
  // Gives the free end of the block back, keeping the text's bytes and its reserve.
  void release(Open& text);
  // Moves text to room for at least extra more bytes at the end of the current block, which it then holds.
  // The room doubles with each move, so that a text resumed again and again costs time linear in its size.
  // When the text moves to another block it gets a new span there, which its records must take; the bytes
  // behind the old span stay as they were.
  void grow(Open& text, std::size_t extra);

 private:
  // Places a span with room for at least size bytes after it at the end of the current block, starting a new
  // block when this one has no such room.
  Span* place(std::size_t size);

  std::shared_ptr<char[]> block_;
  char* used_ = nullptr;
  char* end_ = nullptr;
  // The size of the last block started by size: blocks grow up to a large page.
  std::size_t nextBlockBytes_ = 0;
};

}  // namespace farrowcast
