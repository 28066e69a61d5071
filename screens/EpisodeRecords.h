#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "feed/Episode.h"

namespace farrowcast {

// The episode list's records (`feeds`) once read, in feed order. A long-running show's feed has tens of
// thousands of records of five short texts each, and a string of its own per text costs several times the
// text; here the texts are copied into large blocks and a record keeps only where its texts are. A text
// that neighbouring records share (items that ended without a new one starting) is kept once, so the
// memory stays linear in the document however its items nest. Every value equals the record's, byte for
// byte, "mp3" present or not as it was.
class EpisodeRecords final {
 public:
  EpisodeRecords() = default;
  explicit EpisodeRecords(const std::vector<Episode>& records) { append(records); }

  // Takes copies of the records' values after those already held. Records share texts only within one
  // call, as the records of one reader's feeds() or takeSettled() do.
  void append(const std::vector<Episode>& records);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The record at index (< size()) as an Episode of its own, its texts copied: for screens that are
  // handed values, and for the row being configured.
  Episode operator[](std::size_t index) const;
  // The bytes of text held, each shared text once.
  std::size_t textBytes() const { return textBytes_; }

 private:
  // Where a record's texts are. An absent "mp3" has no data at all; an empty one points at an empty text.
  struct Entry {
    std::string_view title;
    std::string_view link;
    std::string_view description;
    std::string_view pubDate;
    std::string_view mp3;
  };

  std::string_view keep(std::string_view text);

  // A deque grows without moving what it holds or keeping room for as many again.
  std::deque<Entry> entries_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t room_ = 0;
  std::size_t textBytes_ = 0;
};

}  // namespace farrowcast
