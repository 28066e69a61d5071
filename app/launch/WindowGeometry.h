#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace farrowcast {

// The main window's size and place, kept between launches in the app's configuration folder. The file is
// replaced whole (never written in place or through a link) and trusted only when whole and fitting the
// screens there are now: a damaged or planted one gives the default size.
class WindowGeometry final {
 public:
  static constexpr const char* kFileName = "window.conf";

  explicit WindowGeometry(std::filesystem::path configFolder);

  // Gives the window its kept geometry, or the default size when none is kept or it cannot be used.
  void restore(QWidget& window, QSize defaultSize) const;
  // Keeps the window's geometry; false when it could not be written.
  bool save(const QWidget& window) const;

  // The kept form: the window's area without its frame, and whether it was maximised.
  struct Kept {
    QRect area;
    bool maximized = false;
  };
  static std::string format(const Kept& kept);
  // Nothing unless text is one whole kept form with a size that is not empty.
  static std::optional<Kept> parse(std::string_view text);

 private:
  std::filesystem::path folder_;
};

}  // namespace farrowcast
