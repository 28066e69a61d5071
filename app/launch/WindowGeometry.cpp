#include "app/launch/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <array>
#include <charconv>
#include <cstdint>

#include "platform/PrivateFolder.h"

namespace farrowcast {
namespace {

// First line of the file; files of another layout (an older one included) give the default size once.
constexpr std::string_view kMagic = "farrowcast window 1";
// A whole file is two short lines; anything much longer is not one.
constexpr std::size_t kLargestFile = 256;
// Smaller than this the window's controls do not fit; such a size is not one the user chose.
constexpr int kSmallestSide = 200;
// Coordinates past this are no desktop's: they only serve to overflow what adds to them.
constexpr int kFarthest = 1'000'000;

std::optional<int> parseInt(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < -kFarthest || value > kFarthest) {
    return std::nullopt;
  }
  return value;
}

// Whether a window of this size fits inside the free area of one of the screens.
bool fitsAScreen(QSize size) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QSize room = screen->availableGeometry().size();
    if (size.width() <= room.width() && size.height() <= room.height()) {
      return true;
    }
  }
  return false;
}

// Whether some of the area shows on one of the screens.
bool showsOnAScreen(const QRect& area) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().intersects(area)) {
      return true;
    }
  }
  return false;
}

PrivateFolder folderOf(const std::filesystem::path& path) {
  // Preferences belong in backups, unlike caches and device data.
  return PrivateFolder(path, PrivateFolder::Backups::Included);
}

}  // namespace

WindowGeometry::WindowGeometry(std::filesystem::path configFolder) : folder_(std::move(configFolder)) {}

std::string WindowGeometry::format(const Kept& kept) {
  std::string text(kMagic);
  text += '\n';
  for (const int value : {kept.area.x(), kept.area.y(), kept.area.width(), kept.area.height()}) {
    text += std::to_string(value);
    text += ' ';
  }
  text += kept.maximized ? "maximized" : "normal";
  text += '\n';
  return text;
}

// Layout: the magic line, then "x y width height state" and a line feed; a file cut anywhere lacks the last
// line feed or a field.
std::optional<WindowGeometry::Kept> WindowGeometry::parse(std::string_view text) {
  if (!text.starts_with(kMagic) || text.size() <= kMagic.size() || text[kMagic.size()] != '\n' ||
      !text.ends_with('\n')) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(kMagic.size() + 1, text.size() - kMagic.size() - 2);
  std::array<std::string_view, 5> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto space = rest.find(' ');
    if ((space == std::string_view::npos) != (i + 1 == fields.size())) {
      return std::nullopt;
    }
    fields[i] = rest.substr(0, space);
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
  }
  const auto x = parseInt(fields[0]);
  const auto y = parseInt(fields[1]);
  const auto width = parseInt(fields[2]);
  const auto height = parseInt(fields[3]);
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) {
    return std::nullopt;
  }
  if (fields[4] != "normal" && fields[4] != "maximized") {
    return std::nullopt;
  }
  return Kept{QRect(*x, *y, *width, *height), fields[4] == "maximized"};
}

void WindowGeometry::restore(QWidget& window, QSize defaultSize) const {
  const StoreResult<std::string> read = folderOf(folder_).readFile(kFileName, kLargestFile);
  const std::string* text = std::get_if<std::string>(&read);
  const std::optional<Kept> kept = text ? parse(*text) : std::nullopt;
  if (!kept || kept->area.width() < kSmallestSide || kept->area.height() < kSmallestSide ||
      !fitsAScreen(kept->area.size())) {
    window.resize(defaultSize);
    return;
  }
  if (showsOnAScreen(kept->area)) {
    window.setGeometry(kept->area);
  } else {
    // The screen it was on is gone: the size still holds, the place is the window manager's.
    window.resize(kept->area.size());
  }
  if (kept->maximized) {
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
  }
}

bool WindowGeometry::save(const QWidget& window) const {
  const bool maximized = window.isMaximized();
  const Kept kept{maximized ? window.normalGeometry() : window.geometry(), maximized};
  return !folderOf(folder_).replaceFile(kFileName, format(kept));
}

}  // namespace farrowcast
