#include "feed/FeedReader.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace farrowcast {
namespace {

FeedReader& readerOf(void* userData) {
  return *static_cast<FeedReader*>(userData);
}

void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** attributes) {
  readerOf(userData).didStartElement(name, attributes);
}

void XMLCALL onCharacters(void* userData, const XML_Char* text, int length) {
  readerOf(userData).foundCharacters(std::string_view(text, static_cast<std::size_t>(length)));
}

void XMLCALL onEnd(void* userData, const XML_Char* name) {
  readerOf(userData).didEndElement(name);
}

}  // namespace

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
  XML_SetElementHandler(parser, onStart, onEnd);
  XML_SetCharacterDataHandler(parser, onCharacters);
  // No external entity handler is set, so external entities are never loaded; the external DTD subset and
  // parameter entities are not parsed either.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

FeedReader::~FeedReader() = default;

bool FeedReader::parse(std::string_view bytes) {
  if (done_) {
    return false;
  }
  // Expat copies what it is given into a buffer of its own; in slices that buffer stays small and warm
  // however much the caller hands over at once.
  constexpr std::size_t kSlice = 256 * 1024;
  while (!bytes.empty()) {
    const std::size_t run = std::min(bytes.size(), kSlice);
    if (XML_Parse(parser_.get(), bytes.data(), static_cast<int>(run), XML_FALSE) != XML_STATUS_OK) {
      return stop(false);
    }
    bytes.remove_prefix(run);
  }
  return true;
}

bool FeedReader::finish() {
  if (done_) {
    return false;
  }
  if (XML_Parse(parser_.get(), nullptr, 0, XML_TRUE) != XML_STATUS_OK) {
    return stop(false);
  }
  stop(true);
  parserDidEndDocument();
  return true;
}

bool FeedReader::stop(bool finished) {
  done_ = true;
  if (!finished) {
    XML_Parser parser = parser_.get();
    problem_ = FeedParseProblem{XML_GetCurrentLineNumber(parser), XML_GetCurrentColumnNumber(parser),
                                XML_ErrorString(XML_GetErrorCode(parser))};
  }
  return false;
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

void FeedReader::didStartElement(std::string_view name, const char* const* attributes) {
  element_.assign(name);
  if (name == "title") {
    elementText_ = Text::Title;
  } else if (name == "link") {
    elementText_ = Text::Link;
  } else if (name == "description") {
    elementText_ = Text::Description;
  } else if (name == "pubDate") {
    elementText_ = Text::PubDate;
  } else {
    elementText_ = Text::None;
  }

  if (name == "item") {
    item_.emplace();
    title_.clear();
    link_.clear();
    date_.clear();
    desc_.clear();
    sharedFrom_ = kNone;
  } else if (name == "enclosure") {
    mp3_.reset();
    for (const char* const* attribute = attributes; attribute != nullptr && *attribute != nullptr;
         attribute += 2) {
      if (std::strcmp(attribute[0], "url") == 0) {
        mp3_.emplace(attribute[1]);
      }
    }
  }
}

void FeedReader::foundCharacters(std::string_view text) {
  if (elementText_ == Text::None || !item_) {
    return;
  }
  if (sharedFrom_ == kNone) {
    buffer(elementText_)->append(text);
    return;
  }
  std::string Episode::*value = field(elementText_);
  for (std::size_t index = sharedFrom_; index < feeds_.size(); ++index) {
    (feeds_[index].*value).append(text);
  }
}

void FeedReader::didEndElement(std::string_view name) {
  if (name == "item") {
    // item_ exists: an item's end always follows its start.
    Episode& record = feeds_.emplace_back();
    if (sharedFrom_ == kNone) {
      // Copied at their final size; the buffers keep their capacity for the next item.
      record.title = title_;
      record.link = link_;
      record.description = desc_;
      record.pubDate = date_;
      sharedFrom_ = feeds_.size() - 1;
    } else {
      // A second end without a new start: this record holds the same buffers as the first.
      const Episode& holder = feeds_[sharedFrom_];
      record.title = holder.title;
      record.link = holder.link;
      record.description = holder.description;
      record.pubDate = holder.pubDate;
    }
    record.mp3 = item_->mp3;
  } else if (element_ == "enclosure" && item_) {
    item_->mp3 = mp3_;
  }
}

void FeedReader::parserDidEndDocument() {
  if (onEndDocument_) {
    onEndDocument_();
  }
}

std::string* FeedReader::buffer(Text text) {
  switch (text) {
    case Text::Title:
      return &title_;
    case Text::Link:
      return &link_;
    case Text::Description:
      return &desc_;
    case Text::PubDate:
      return &date_;
    case Text::None:
      break;
  }
  return nullptr;
}

std::string Episode::*FeedReader::field(Text text) {
  switch (text) {
    case Text::Title:
      return &Episode::title;
    case Text::Link:
      return &Episode::link;
    case Text::Description:
      return &Episode::description;
    case Text::PubDate:
      return &Episode::pubDate;
    case Text::None:
      break;
  }
  return nullptr;
}

}  // namespace farrowcast
