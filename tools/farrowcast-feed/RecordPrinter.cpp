/*
 * Writes each episode through JsonOutput as one element of an array. The first element opens the
 * array and each later one is preceded by a comma. close writes "[]" when nothing was printed. In
 * ListRows mode a DateConverter exists, and each element holds only the title and the converted
 * date, or null when the date does not convert.
 */
#include "tools/farrowcast-feed/RecordPrinter.h"

namespace farrowcast {

RecordPrinter::RecordPrinter(JsonOutput& out, Mode mode)
    : out_(out), dates_(mode == Mode::ListRows ? std::make_unique<DateConverter>() : nullptr) {}

void RecordPrinter::startElement() {
  out_.raw(empty_ ? "[\n  {" : ",\n  {");
  empty_ = false;
}

void RecordPrinter::print(const Episode& episode) {
  startElement();
  out_.raw("\"title\": ");
  out_.string(episode.title);
  if (dates_) {
    out_.raw(", \"date\": ");
    if (const auto date = dates_->convert(episode.pubDate)) {
      out_.string(*date);
    } else {
      out_.null();
    }
    out_.raw("}");
    return;
  }
  out_.raw(", \"link\": ");
  out_.string(episode.link);
  out_.raw(", \"description\": ");
  out_.string(episode.description);
  out_.raw(", \"pubDate\": ");
  out_.string(episode.pubDate);
  if (episode.mp3) {
    out_.raw(", \"mp3\": ");
    out_.string(*episode.mp3);
  }
  out_.raw("}");
}

bool RecordPrinter::close() {
  out_.raw(empty_ ? "[]\n" : "\n]\n");
  return out_.flush();
}

}  // namespace farrowcast
