#include "feed/TextArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

namespace farrowcast {
namespace {

// The first block: a short feed's texts fit in it or in the few after it, each twice the one before, up to
// kPageBytes. Large enough that the few bytes lost at a block's end and the text moved out of it hardly
// count.
constexpr std::size_t kFirstBlockBytes = 64 * 1024;
// A large page. Blocks of this size or more are mapped on their own and asked to be backed by large pages:
// a long feed's texts touch tens of megabytes of fresh memory, and where a page fault is dear (a virtual
// machine) taking them 4 KiB at a time cost more than reading them.
constexpr std::size_t kPageBytes = std::size_t{2} << 20;

struct Unmap {
  std::size_t size;
  void operator()(char* block) const { ::munmap(block, size); }
};

// A block of at least size bytes, and its size.
std::pair<std::shared_ptr<char[]>, std::size_t> makeBlock(std::size_t size) {
  if (size < kPageBytes) {
    return {std::make_shared_for_overwrite<char[]>(size), size};
  }
  size = (size + kPageBytes - 1) / kPageBytes * kPageBytes;
  // Mapped a page larger, so that the block can start on a large page's bound.
  void* mapped =
      ::mmap(nullptr, size + kPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    throw std::bad_alloc();
  }
  char* const start = static_cast<char*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  char* const block = start + ((kPageBytes - address % kPageBytes) % kPageBytes);
  // Only the aligned block is kept.
  if (block > start) {
    ::munmap(start, static_cast<std::size_t>(block - start));
  }
  if (char* const after = block + size; after < start + size + kPageBytes) {
    ::munmap(after, static_cast<std::size_t>(start + size + kPageBytes - after));
  }
#ifdef MADV_HUGEPAGE
  ::madvise(block, size, MADV_HUGEPAGE);
#endif
  return {std::shared_ptr<char[]>(block, Unmap{size}), size};
}

char* aligned(char* at) {
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  constexpr std::uintptr_t kAlign = alignof(SharedText::Span);
  return reinterpret_cast<char*>((address + kAlign - 1) & ~(kAlign - 1));
}

}  // namespace

TextArena::Span* TextArena::place(std::size_t size) {
  char* at = aligned(used_);
  if (block_ == nullptr || at > end_ || static_cast<std::size_t>(end_ - at) < sizeof(Span) ||
      static_cast<std::size_t>(end_ - at) - sizeof(Span) < size) {
    nextBlockBytes_ = std::min(nextBlockBytes_ == 0 ? kFirstBlockBytes : 2 * nextBlockBytes_, kPageBytes);
    std::size_t bytes = std::max(nextBlockBytes_, size + sizeof(Span) + alignof(Span));
    std::tie(block_, bytes) = makeBlock(bytes);
    at = aligned(block_.get());
    end_ = block_.get() + bytes;
  }
  Span* span = new (at) Span{at + sizeof(Span), 0};
  used_ = at + sizeof(Span);
  return span;
}

TextArena::Open TextArena::open() {
  Span* span = place(0);
  char* bytes = used_;
  return Open{std::shared_ptr<Span>(block_, span), bytes, bytes, bytes};
}

SharedText TextArena::copy(std::string_view bytes) {
  Span* span = place(bytes.size());
  char* to = used_;
  if (!bytes.empty()) {
    std::memcpy(to, bytes.data(), bytes.size());
  }
  span->size = bytes.size();
  used_ = to + bytes.size();
  return SharedText(std::shared_ptr<const Span>(block_, span));
}

void TextArena::claim(Open& text) {
  if (text.limit == used_) {
    text.limit = used_ = end_;
  }
}

void TextArena::release(Open& text) {
  if (text.limit == used_) {
    text.limit = used_ = std::max(text.end(), text.reserve);
  }
}

void TextArena::grow(Open& text, std::size_t extra) {
  release(text);
  const std::size_t size = text.span->size;
  const std::size_t room = 2 * (size + extra);
  char* const from = text.bytes;
  // Keeps the old block, whose bytes are copied below, however the text moves.
  const std::shared_ptr<Span> old = text.span;
  const bool sameBlock = block_ != nullptr && reinterpret_cast<char*>(text.span.get()) >= block_.get() &&
                         reinterpret_cast<char*>(text.span.get()) < end_;
  char* at = aligned(used_);
  if (sameBlock && at <= end_ && static_cast<std::size_t>(end_ - at) >= room) {
    // The span stays; only the bytes move, to the end of this block.
    text.bytes = at;
  } else {
    Span* span = place(room);
    text.span = std::shared_ptr<Span>(block_, span);
    text.bytes = used_;
  }
  if (size > 0) {
    std::memmove(text.bytes, from, size);
  }
  text.span->data = text.bytes;
  text.span->size = size;
  text.reserve = text.bytes + room;
  text.limit = used_ = end_;
}

}  // namespace farrowcast
