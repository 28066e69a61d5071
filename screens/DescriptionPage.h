#pragma once

#include <string>
#include <string_view>

namespace farrowcast {

// The page an episode's description is shown in: a small HTML document that sets the font, with the
// description inserted unchanged between the body tags (it is a value, never a template).
class DescriptionPage final {
 public:
  DescriptionPage() = delete;

  static constexpr std::string_view kFontFamily = "helvetica";
  static constexpr std::string_view kFontSize = "12";

  static std::string compose(std::string_view description);
};

}  // namespace farrowcast
