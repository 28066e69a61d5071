#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feed/Episode.h"
#include "feed/TextArena.h"

struct XML_ParserStruct;

namespace farrowcast {

// Where a document stopped being well-formed, in the parser's own words.
struct FeedParseProblem {
  unsigned long line = 0;
  unsigned long column = 0;
  std::string message;
};

// Reads one RSS document, fed in runs of bytes as they arrive, into `Episode` records appended to feeds()
// in the order their items end. One reader reads one document. Time and memory stay linear in the
// document, however its items nest and however large a single token is.
class FeedReader final {
 public:
  // The longest single token (tag, attribute value, comment, declaration) read; a longer one ends the
  // document as a broken one. Text and CDATA sections reach the handlers in pieces and are not bound by it.
  // Expat spends about 0.7 s of CPU on a start tag of this many bytes of attributes; no real feed has a token
  // near this size.
  static constexpr std::size_t kMaxTokenBytes = std::size_t{4} << 20;

  // onEndDocument runs from parserDidEndDocument, once, when the whole document was read without error.
  explicit FeedReader(std::function<void()> onEndDocument = {});
  ~FeedReader();
  FeedReader(const FeedReader&) = delete;
  FeedReader& operator=(const FeedReader&) = delete;

  // Parses the next bytes of the document. False once the document is broken or finished; later bytes are
  // ignored. Bytes that cannot yet complete the token the parser is inside may be held until more arrive.
  bool parse(std::string_view bytes);
  // Marks the end of the document. True when it was complete and well-formed.
  bool finish();

  bool broken() const { return problem_.has_value(); }
  const std::optional<FeedParseProblem>& problem() const { return problem_; }

  // The longest token met so far, in bytes: a start tag's whole length; of any other token, the most of it
  // the parser held unfinished at once, which is what the limit above is checked against.
  std::size_t longestToken() const { return longestToken_; }

  const std::vector<Episode>& feeds() const { return feeds_; }
  // How many of the first records can no longer change. The others still share their text with the
  // reader: text after an item's end extends them until the next item starts or the document ends.
  std::size_t settledCount() const;
  // Hands over the settled records and forgets them, for callers that stream the records onwards.
  std::vector<Episode> takeSettled();

 private:
  enum class Text { None, Title, Link, Description, PubDate };
  struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const;
  };
  // The parser's callbacks.
  struct Handlers;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The parser's events, with its NUL-terminated names. attributes: name, value, name, value, ..., nullptr.
  void didStartElement(const char* name, const char* const* attributes);
  void foundCharacters(std::string_view text);
  void didEndElement(const char* name);
  void parserDidEndDocument();

  TextArena::Open& buffer(Text text);
  // The records that still share the item's buffers take text's buffer as it is now.
  void shareBuffer(Text text);
  // Starts writing the buffer of text in place, making the buffer if it has none yet.
  void startStaging(Text text);
  // Makes room in the buffer being written for at least extra more bytes.
  void growStage(std::size_t extra);
  // Records the staged bytes in their buffer; stopStaging also makes the next text take the slow way.
  void flushStage();
  void stopStaging();
  static SharedText Episode::*field(Text text);
  bool feed(std::string_view bytes);
  // Whether waiting bytes are kept from the parser until more arrive, given the bytes it holds unfinished.
  static bool holdsBack(std::size_t waiting, std::size_t unfinished);
  std::size_t unfinishedBytes() const;
  // Ends the document; unless finished, notes the problem: why, or the parser's error when empty.
  bool stop(bool finished, std::string_view why = {});
  bool stopAtLongToken();
  void settleBuffers();

  std::function<void()> onEndDocument_;
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser_;
  // Bytes given to the parser so far, and bytes held back from it (see parse).
  std::uint64_t parsedBytes_ = 0;
  std::size_t longestToken_ = 0;
  std::string held_;
  std::vector<Episode> feeds_;
  // Whether the most recently started element is an enclosure; not cleared at an element's end.
  bool enclosureLast_ = false;
  Text elementText_ = Text::None;
  // The record under construction; holds its "mp3" until the item ends.
  std::optional<Episode> item_;
  // Where the texts go; the records keep the blocks their texts are in.
  TextArena arena_;
  // Text buffers of the current item, made when its first text arrives (empty until then). Once the item
  // has ended, the records from sharedFrom_ on hold them, so text that follows lands in those records.
  TextArena::Open title_;
  TextArena::Open link_;
  TextArena::Open date_;
  TextArena::Open desc_;
  std::size_t sharedFrom_ = kNone;
  // The enclosure address; absent when the enclosure has no "url".
  std::optional<SharedText> mp3_;
  // The stage: where the next bytes of stagedText_'s buffer go, and the end of its room. The parser reports
  // text in runs of a few bytes (every entity reference is one), each copied straight to its place; the
  // buffer's size catches up at flushStage. The stage has room (stageEnd_ > staged_) only while text goes to
  // stagedText_.
  char* staged_ = nullptr;
  char* stageEnd_ = nullptr;
  Text stagedText_ = Text::None;
  bool done_ = false;
  std::optional<FeedParseProblem> problem_;
};

}  // namespace farrowcast
