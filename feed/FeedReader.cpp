#include "feed/FeedReader.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace farrowcast {
namespace {

// The smallest run handed to the parser at once when more is waiting: expat copies what it is given into a
// buffer of its own, and in slices that buffer stays small and warm however much the caller hands over.
constexpr std::size_t kSlice = 256 * 1024;
// The largest: XML_Parse takes an int length.
constexpr std::size_t kMaxRun = std::size_t{1} << 30;

// Runs of text up to this size are copied in place: most are a few bytes (every entity reference is one
// run), where a call to memcpy costs more than the copy.
constexpr std::size_t kShortRun = 32;

// Whether the parser's NUL-terminated name is literal. Byte by byte, so that most names are told apart by
// their first byte and none is measured first.
constexpr bool isName(const char* name, std::string_view literal) {
  for (const char c : literal) {
    if (*name++ != c) {
      return false;
    }
  }
  return *name == '\0';
}

FeedReader& readerOf(void* userData) {
  return *static_cast<FeedReader*>(userData);
}

template <typename Word>
void copyWords(char* to, const char* from, std::size_t size) {
  // Both words are read before either is written; they overlap when size < 2 * sizeof(Word).
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

// Sixteen bytes, copied as one vector word.
struct Bytes16 {
  unsigned char bytes[16];
};

// Copies at most kShortRun bytes.
void copyShortRun(char* to, const char* from, std::size_t size) {
  if (size >= 16) {
    copyWords<Bytes16>(to, from, size);
  } else if (size >= 8) {
    copyWords<std::uint64_t>(to, from, size);
  } else if (size >= 4) {
    copyWords<std::uint32_t>(to, from, size);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

}  // namespace

struct FeedReader::Handlers {
  static void XMLCALL start(void* userData, const XML_Char* name, const XML_Char** attributes) {
    FeedReader& reader = readerOf(userData);
    const auto tagBytes = static_cast<std::size_t>(XML_GetCurrentByteCount(reader.parser_.get()));
    reader.longestToken_ = std::max(reader.longestToken_, tagBytes);
    reader.didStartElement(name, attributes);
  }

  // Called for every run of text: a short run that fits the stage is only copied there.
  static void XMLCALL characters(void* userData, const XML_Char* text, int length) {
    FeedReader& reader = readerOf(userData);
    const auto size = static_cast<std::size_t>(length);
    char* const at = reader.staged_;
    if (size <= kShortRun && size <= static_cast<std::size_t>(reader.stageEnd_ - at)) {
      copyShortRun(at, text, size);
      reader.staged_ = at + size;
      return;
    }
    reader.foundCharacters(std::string_view(text, size));
  }

  static void XMLCALL end(void* userData, const XML_Char* name) { readerOf(userData).didEndElement(name); }
};

void FeedReader::ParserDeleter::operator()(XML_ParserStruct* parser) const {
  XML_ParserFree(parser);
}

FeedReader::FeedReader(std::function<void()> onEndDocument)
    : onEndDocument_(std::move(onEndDocument)), parser_(XML_ParserCreate(nullptr)) {
  XML_Parser parser = parser_.get();
  if (parser == nullptr) {
    throw std::bad_alloc();
  }
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, Handlers::start, Handlers::end);
  XML_SetCharacterDataHandler(parser, Handlers::characters);
  // No external entity handler is set, so external entities are never loaded; the external DTD subset and
  // parameter entities are not parsed either.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

FeedReader::~FeedReader() = default;

// Expat (before 2.6) scans a token it could not finish again from its start each time it is given more
// bytes, so a token far longer than the runs that arrive (a giant attribute, comment or start tag served
// 16 KB at a time) would cost time quadratic in its length. Bytes are therefore held back until there are
// at least as many as the parser holds unfinished: every rescan is paid for by as many new bytes, which
// keeps the whole read linear. A token past kMaxTokenBytes ends the document as a broken one; bytes that
// could take the token past it are handed over at once, to find out.
bool FeedReader::parse(std::string_view bytes) {
  if (done_) {
    return false;
  }
  bool more = true;
  if (held_.empty()) {
    more = feed(bytes);
  } else {
    held_.append(bytes);
    if (!holdsBack(held_.size(), unfinishedBytes())) {
      const std::string waiting = std::exchange(held_, {});
      more = feed(waiting);
    }
  }
  // The records show all text read so far.
  flushStage();
  return more;
}

bool FeedReader::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t unfinished = unfinishedBytes();
    longestToken_ = std::max(longestToken_, unfinished);
    if (unfinished > kMaxTokenBytes) {
      return stopAtLongToken();
    }
    if (holdsBack(bytes.size(), unfinished)) {
      held_.assign(bytes);
      return true;
    }
    // As many bytes as are unfinished, but not so many that the token could grow far past the limit
    // unnoticed.
    const std::size_t room = kMaxTokenBytes - unfinished;
    const std::size_t run = std::min({bytes.size(), std::max(kSlice, std::min(unfinished, room)), kMaxRun});
    if (XML_Parse(parser_.get(), bytes.data(), static_cast<int>(run), XML_FALSE) != XML_STATUS_OK) {
      return stop(false);
    }
    parsedBytes_ += run;
    bytes.remove_prefix(run);
  }
  const std::size_t unfinished = unfinishedBytes();
  longestToken_ = std::max(longestToken_, unfinished);
  if (unfinished > kMaxTokenBytes) {
    return stopAtLongToken();
  }
  return true;
}

bool FeedReader::stopAtLongToken() {
  return stop(false, "token longer than " + std::to_string(kMaxTokenBytes) + " bytes");
}

bool FeedReader::holdsBack(std::size_t waiting, std::size_t unfinished) {
  return waiting < unfinished && unfinished <= kMaxTokenBytes && waiting <= kMaxTokenBytes - unfinished;
}

// The bytes at the end of what the parser was given that belong to a token it has not finished.
std::size_t FeedReader::unfinishedBytes() const {
  const XML_Index position = XML_GetCurrentByteIndex(parser_.get());
  if (position < 0 || static_cast<std::uint64_t>(position) >= parsedBytes_) {
    return 0;
  }
  return static_cast<std::size_t>(parsedBytes_ - static_cast<std::uint64_t>(position));
}

bool FeedReader::finish() {
  if (done_) {
    return false;
  }
  const std::string rest = std::exchange(held_, {});
  if (!feed(rest)) {
    return false;
  }
  if (!held_.empty()) {
    // What is left can only complete the unfinished token at its end.
    const std::string last = std::exchange(held_, {});
    if (XML_Parse(parser_.get(), last.data(), static_cast<int>(last.size()), XML_FALSE) != XML_STATUS_OK) {
      return stop(false);
    }
  }
  if (XML_Parse(parser_.get(), nullptr, 0, XML_TRUE) != XML_STATUS_OK) {
    return stop(false);
  }
  stop(true);
  parserDidEndDocument();
  return true;
}

bool FeedReader::stop(bool finished, std::string_view why) {
  done_ = true;
  held_.clear();
  held_.shrink_to_fit();
  settleBuffers();
  if (!finished) {
    XML_Parser parser = parser_.get();
    problem_ = FeedParseProblem{XML_GetCurrentLineNumber(parser), XML_GetCurrentColumnNumber(parser),
                                why.empty() ? XML_ErrorString(XML_GetErrorCode(parser)) : std::string(why)};
  }
  return false;
}

void FeedReader::settleBuffers() {
  stopStaging();
  for (TextArena::Open* buffer : {&title_, &link_, &date_, &desc_}) {
    *buffer = {};
  }
}

std::size_t FeedReader::settledCount() const {
  return done_ || sharedFrom_ == kNone ? feeds_.size() : sharedFrom_;
}

std::vector<Episode> FeedReader::takeSettled() {
  const auto settled = static_cast<std::ptrdiff_t>(settledCount());
  std::vector<Episode> taken(std::make_move_iterator(feeds_.begin()),
                             std::make_move_iterator(feeds_.begin() + settled));
  feeds_.erase(feeds_.begin(), feeds_.begin() + settled);
  if (sharedFrom_ != kNone && !done_) {
    sharedFrom_ -= static_cast<std::size_t>(settled);
  }
  return taken;
}

void FeedReader::didStartElement(const char* name, const char* const* attributes) {
  stopStaging();
  enclosureLast_ = isName(name, "enclosure");
  if (isName(name, "title")) {
    elementText_ = Text::Title;
  } else if (isName(name, "link")) {
    elementText_ = Text::Link;
  } else if (isName(name, "description")) {
    elementText_ = Text::Description;
  } else if (isName(name, "pubDate")) {
    elementText_ = Text::PubDate;
  } else {
    elementText_ = Text::None;
  }

  if (isName(name, "item")) {
    // New buffers: the records of the previous item keep theirs, settled at their size.
    item_.emplace();
    settleBuffers();
    sharedFrom_ = kNone;
  } else if (enclosureLast_) {
    mp3_.reset();
    for (const char* const* attribute = attributes; attribute != nullptr && *attribute != nullptr;
         attribute += 2) {
      if (std::strcmp(attribute[0], "url") == 0) {
        mp3_.emplace(arena_.copy(attribute[1]));
      }
    }
  }
}

// Reached for runs that are not short, and when the stage has no room: text goes elsewhere now, or the stage
// is full. Kept out of line, so that the path for short runs calls nothing and saves no registers.
[[gnu::noinline]] void FeedReader::foundCharacters(std::string_view text) {
  if (stagedText_ == Text::None) {
    if (elementText_ == Text::None || !item_) {
      return;
    }
    startStaging(elementText_);
  }
  if (text.size() > static_cast<std::size_t>(stageEnd_ - staged_)) {
    growStage(text.size());
  }
  std::memcpy(staged_, text.data(), text.size());
  staged_ += text.size();
}

void FeedReader::startStaging(Text text) {
  TextArena::Open& target = buffer(text);
  if (!target) {
    target = arena_.open();
    shareBuffer(text);
  }
  arena_.claim(target);
  stagedText_ = text;
  staged_ = target.end();
  stageEnd_ = target.limit;
}

void FeedReader::growStage(std::size_t extra) {
  flushStage();
  TextArena::Open& target = buffer(stagedText_);
  const TextArena::Span* before = target.span.get();
  arena_.grow(target, extra);
  if (target.span.get() != before) {
    shareBuffer(stagedText_);
  }
  staged_ = target.end();
  stageEnd_ = target.limit;
}

void FeedReader::shareBuffer(Text text) {
  // Records that ended before the buffer existed hold an empty text, and those that ended before it moved
  // to another block the old one; from now on they hold this one.
  if (sharedFrom_ != kNone) {
    SharedText Episode::*value = field(text);
    for (std::size_t index = sharedFrom_; index < feeds_.size(); ++index) {
      feeds_[index].*value = SharedText(buffer(text).span);
    }
  }
}

void FeedReader::flushStage() {
  if (stagedText_ != Text::None) {
    TextArena::Open& target = buffer(stagedText_);
    target.span->size = static_cast<std::size_t>(staged_ - target.bytes);
  }
}

void FeedReader::stopStaging() {
  if (stagedText_ == Text::None) {
    return;
  }
  flushStage();
  arena_.release(buffer(stagedText_));
  stagedText_ = Text::None;
  staged_ = nullptr;
  stageEnd_ = nullptr;
}

void FeedReader::didEndElement(const char* name) {
  if (isName(name, "item")) {
    // item_ exists: an item's end always follows its start. A second end without a new start gives a
    // record holding the same buffers as the first.
    // Made from its values at once: the list's end is fresh memory, best written once.
    feeds_.push_back(Episode{SharedText(title_.span), SharedText(link_.span), SharedText(desc_.span),
                             SharedText(date_.span), item_->mp3});
    if (sharedFrom_ == kNone) {
      sharedFrom_ = feeds_.size() - 1;
    }
  } else if (enclosureLast_ && item_) {
    item_->mp3 = mp3_;
  }
}

void FeedReader::parserDidEndDocument() {
  if (onEndDocument_) {
    onEndDocument_();
  }
}

TextArena::Open& FeedReader::buffer(Text text) {
  switch (text) {
    case Text::Title:
      return title_;
    case Text::Link:
      return link_;
    case Text::Description:
      return desc_;
    case Text::PubDate:
    case Text::None:
      break;
  }
  return date_;
}

SharedText Episode::*FeedReader::field(Text text) {
  switch (text) {
    case Text::Title:
      return &Episode::title;
    case Text::Link:
      return &Episode::link;
    case Text::Description:
      return &Episode::description;
    case Text::PubDate:
    case Text::None:
      break;
  }
  return &Episode::pubDate;
}

}  // namespace farrowcast
