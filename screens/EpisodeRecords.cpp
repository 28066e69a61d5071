#include "screens/EpisodeRecords.h"

#include <cstring>
#include <string>
#include <utility>

namespace farrowcast {
namespace {

// Most texts of a feed are a few dozen bytes; they share blocks of this size.
constexpr std::size_t kBlockBytes = 64 * 1024;
// A text longer than this gets a block of its own, so that a block ends with little room left unused.
constexpr std::size_t kOwnBlockAbove = 4 * 1024;

// Where every empty text points.
constexpr char kEmpty[] = "";

// The same text object (not only equal bytes): the reader's records share their texts that way.
bool same(const SharedText& a, const SharedText& b) {
  return &a.str() == &b.str();
}

}  // namespace

void EpisodeRecords::append(const std::vector<Episode>& records) {
  // Records share a text only with their neighbours (every record since the last item started holds the
  // same buffers), so comparing each with the one before finds every shared text.
  const Episode* previous = nullptr;
  for (const Episode& record : records) {
    const Entry* before = previous != nullptr ? &entries_.back() : nullptr;
    Entry entry;
    entry.title = before && same(previous->title, record.title) ? before->title : keep(record.title);
    entry.link = before && same(previous->link, record.link) ? before->link : keep(record.link);
    entry.description = before && same(previous->description, record.description) ? before->description
                                                                                  : keep(record.description);
    entry.pubDate =
        before && same(previous->pubDate, record.pubDate) ? before->pubDate : keep(record.pubDate);
    if (record.mp3) {
      entry.mp3 =
          before && previous->mp3 && same(*previous->mp3, *record.mp3) ? before->mp3 : keep(*record.mp3);
    }
    entries_.push_back(entry);
    previous = &record;
  }
}

std::string_view EpisodeRecords::keep(std::string_view text) {
  if (text.empty()) {
    return std::string_view(kEmpty, 0);
  }
  textBytes_ += text.size();
  if (text.size() > room_) {
    if (text.size() > kOwnBlockAbove) {
      // The current block keeps its room for the texts that follow.
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
      std::memcpy(blocks_.back().get(), text.data(), text.size());
      return std::string_view(blocks_.back().get(), text.size());
    }
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
    free_ = blocks_.back().get();
    room_ = kBlockBytes;
  }
  char* const at = free_;
  std::memcpy(at, text.data(), text.size());
  free_ += text.size();
  room_ -= text.size();
  return std::string_view(at, text.size());
}

Episode EpisodeRecords::operator[](std::size_t index) const {
  const Entry& entry = entries_[index];
  Episode record;
  for (const auto& [text, value] :
       {std::pair{entry.title, &Episode::title}, std::pair{entry.link, &Episode::link},
        std::pair{entry.description, &Episode::description}, std::pair{entry.pubDate, &Episode::pubDate}}) {
    if (!text.empty()) {
      record.*value = std::string(text);
    }
  }
  if (entry.mp3.data() != nullptr) {
    record.mp3 = std::string(entry.mp3);
  }
  return record;
}

}  // namespace farrowcast
