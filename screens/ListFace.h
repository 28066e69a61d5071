#pragma once

#include <QString>

namespace farrowcast {

// The face of the list's title and date labels. The show's own face cannot ship with the app; where the
// desktop does not have it, a condensed grotesque that ships with the app (resources/fonts) stands in.
class ListFace final {
 public:
  static constexpr const char* kFaceName = "Swiss911BT-UltraCompressed";
  static constexpr const char* kFamily = "Swiss911 UCm BT";
  // The show's font file, the name the font log lists the face under.
  static constexpr const char* kFileName = "tt0106m0.TTF";
  static constexpr const char* kStandInFamily = "Roboto Condensed";
  // As FontBook names faces: family and style.
  static constexpr const char* kStandInFaceName = "Roboto Condensed Bold";

  ListFace() = delete;

  // Adds the stand-in to the application's fonts unless it is there already; true when it is there
  // afterwards. Needs the application object.
  static bool registerStandIn();
  // Whether the desktop has the show's own face.
  static bool hasShowFace();
  // The face the labels are set in: the show's own when the desktop has it, else the stand-in.
  static const char* faceName() { return hasShowFace() ? kFaceName : kStandInFaceName; }
  // The family whose faces the font log lists under kFileName: the one faceName() belongs to.
  static QString loggedFamily() { return QString::fromLatin1(hasShowFace() ? kFamily : kStandInFamily); }
};

}  // namespace farrowcast
