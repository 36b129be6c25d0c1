#include "app/WindowPlacement.h"

#include <algorithm>

namespace vorn {

BrowserPlace PlaceBrowserBeside(const ScreenBox& free, const ScreenBox& main, int wantedWidth,
                                int wantedHeight, int narrowest, int gap) {
  BrowserPlace place;
  place.mainLeft = main.left;
  ScreenBox& browser = place.browser;
  browser.width = wantedWidth;
  browser.height = std::min(wantedHeight, free.height);

  if (browser.width <= free.End() - main.End() - gap) {
    browser.left = main.End() + gap;
  } else if (browser.width <= main.left - free.left - gap) {
    browser.left = main.left - gap - browser.width;
  } else {
    // Neither side has room (the main window starts in the middle of the
    // screen): slide it towards the left edge, as far as needed, and give the
    // browser the rest, down to a width it can still be used at.
    const int spare = free.width - main.width - gap;
    browser.width = std::max(std::min(browser.width, spare), std::min(narrowest, free.width));
    place.mainLeft = std::max(free.left, std::min(main.left, free.End() - browser.width - gap - main.width));
    browser.left = std::min(place.mainLeft + main.width + gap, free.End() - browser.width);
  }
  browser.top = std::clamp(main.top, free.top, free.Bottom() - browser.height);
  return place;
}

}  // namespace vorn
