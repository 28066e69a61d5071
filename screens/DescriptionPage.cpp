#include "screens/DescriptionPage.h"

namespace farrowcast {

std::string DescriptionPage::compose(std::string_view description) {
  // The eight lines of the page; the placeholders are filled by concatenation so that nothing in the
  // description is read as a format.
  std::string page;
  page.reserve(description.size() + 160);
  page.append("<html> \n<head> \n<style type=\"text/css\"> \nbody {font-family: \"")
      .append(kFontFamily)
      .append("\"; font-size: ")
      .append(kFontSize)
      .append(";}\n</style> \n</head> \n<body>")
      .append(description)
      .append("</body> \n</html>");
  return page;
}

}  // namespace farrowcast
