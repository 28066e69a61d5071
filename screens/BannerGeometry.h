#pragma once

namespace farrowcast {

// Where the list's banner stands, in the list's content coordinates (points). The banner rides on the
// list's content, so keeping it still on screen means moving it with every change of the content offset.
struct BannerFrame {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const BannerFrame&) const = default;
};

inline constexpr int kBannerWidth = 320;
inline constexpr int kBannerHeight = 50;
// The set-up places the banner's top edge this far above the bottom of the list's frame.
inline constexpr int kBannerSetUpInset = 160;
// After a scroll the top edge stays this far above the bottom of the visible area.
inline constexpr int kPhoneBannerOffset = 99;
inline constexpr int kPadBannerOffset = 122;
inline constexpr int kBannerFadeMilliseconds = 1000;

int bannerOffsetFor(bool pad);

// The frame the list's load gives the banner; `visibleHeight` is the height of the list's view.
BannerFrame setUpBannerFrame(int visibleHeight, int bannerWidth);

// The frame after a change of the content offset: same x, width and height, y kept `bannerOffset` above
// the bottom of the visible area.
BannerFrame scrolledBannerFrame(const BannerFrame& current, int visibleHeight, int bannerOffset,
                                int contentOffsetY);

}  // namespace farrowcast
