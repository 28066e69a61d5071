/*
 * Computes where the list's banner stands at set-up and after each scroll.
 */
#include "screens/BannerGeometry.h"

namespace farrowcast {

int bannerOffsetFor(bool pad) {
  return pad ? kPadBannerOffset : kPhoneBannerOffset;
}

BannerFrame setUpBannerFrame(int visibleHeight, int bannerWidth) {
  return {0, visibleHeight - kBannerSetUpInset, bannerWidth, kBannerHeight};
}

BannerFrame scrolledBannerFrame(const BannerFrame& current, int visibleHeight, int bannerOffset,
                                int contentOffsetY) {
  BannerFrame moved = current;
  // Adding the content offset cancels the scroll. A visible height of 568, offset 99 and scroll of
  // 200 give y = 669.
  moved.y = visibleHeight - bannerOffset + contentOffsetY;
  return moved;
}

}  // namespace farrowcast
