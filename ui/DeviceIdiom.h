#pragma once

#include <QString>
#include <optional>

namespace farrowcast {

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

// The process-wide device idiom the screens size themselves by; a phone unless the app says otherwise.
class DeviceIdiom final {
 public:
  DeviceIdiom() = delete;

  static UserInterfaceIdiom current();
  static void setCurrent(UserInterfaceIdiom idiom);
  // "phone" or "pad"; nothing for any other name.
  static std::optional<UserInterfaceIdiom> fromName(const QString& name);
};

}  // namespace farrowcast
