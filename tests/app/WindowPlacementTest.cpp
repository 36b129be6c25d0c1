// Where the data browser first goes beside the main window: each side, the
// slide of the main window when neither side has room, and screens too
// narrow for both.
#include <gtest/gtest.h>

#include <ostream>

#include "app/WindowPlacement.h"

namespace vorn {

bool operator==(const ScreenBox& a, const ScreenBox& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
std::ostream& operator<<(std::ostream& out, const ScreenBox& box) {
  return out << "{left " << box.left << ", top " << box.top << ", " << box.width << " x " << box.height
             << "}";
}

namespace {

// A full-HD screen's free area, which most cases share.
constexpr ScreenBox kScreen{0, 0, 1920, 1040};

TEST(PlaceBrowserBeside, EachSideThenTheSlideOfTheMainWindow) {
  const ScreenBox small{0, 0, 1280, 1040};
  const ScreenBox narrow{0, 0, 700, 1040};
  const ScreenBox tiny{0, 0, 400, 600};
  // A second screen to the right, below a top panel: positions are its own.
  const ScreenBox second{1920, 40, 1280, 1000};
  struct Case {
    const char* name;
    ScreenBox free;
    ScreenBox main;
    int wantedWidth;
    int wantedHeight;
    int narrowest;
    int mainLeft;       // expected
    ScreenBox browser;  // expected
  };
  const Case cases[] = {
      {"RoomOnTheRight", kScreen, {100, 50, 600, 700}, 800, 600, 500, 100, {708, 50, 800, 600}},
      {"RightExactlyFilled", kScreen, {100, 50, 600, 700}, 1212, 600, 500, 100, {708, 50, 1212, 600}},
      {"RoomOnlyOnTheLeft", kScreen, {1100, 50, 600, 700}, 800, 600, 500, 1100, {292, 50, 800, 600}},
      {"LeftExactlyFilled", kScreen, {1100, 50, 600, 700}, 1092, 600, 500, 1100, {0, 50, 1092, 600}},
      // In the middle: the main window slides left only as far as needed.
      {"MainSlidesAsFarAsNeeded", kScreen, {700, 50, 600, 700}, 900, 600, 500, 412, {1020, 50, 900, 600}},
      // Even at the left edge there is no room: the browser is narrowed.
      {"BrowserNarrowed", small, {300, 50, 600, 700}, 900, 600, 500, 0, {608, 50, 672, 600}},
      // ... but never below its narrowest: it then overlaps the main window.
      {"NotBelowTheNarrowest", small, {300, 50, 600, 700}, 900, 600, 800, 0, {480, 50, 800, 600}},
      {"ScreenNarrowerThanBoth", narrow, {50, 50, 600, 700}, 900, 600, 500, 0, {200, 50, 500, 600}},
      {"ScreenNarrowerThanTheNarrowest", tiny, {50, 50, 300, 500}, 900, 500, 500, 0, {0, 50, 400, 500}},
      {"OffsetScreen", second, {2200, 100, 600, 700}, 900, 600, 500, 1920, {2528, 100, 672, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BrowserPlace place = PlaceBrowserBeside(c.free, c.main, c.wantedWidth, c.wantedHeight, c.narrowest);
    EXPECT_EQ(place.mainLeft, c.mainLeft);
    EXPECT_EQ(place.browser, c.browser);
    // Whatever the case, both windows stay on the screen.
    EXPECT_GE(place.browser.left, c.free.left);
    EXPECT_LE(place.browser.End(), c.free.End());
    EXPECT_GE(place.mainLeft, c.free.left);
  }
}

TEST(PlaceBrowserBeside, HeightAndTopStayWithinTheFreeArea) {
  const ScreenBox free{0, 40, 1920, 1000};  // below a 40-pixel panel
  struct Case {
    const char* name;
    int mainTop;
    int wantedHeight;
    int top;     // expected
    int height;  // expected
  };
  const Case cases[] = {
      {"TopOfTheMainWindow", 100, 600, 100, 600},
      {"MainAboveTheFreeArea", 10, 600, 40, 600},
      {"RaisedToEndAtTheBottom", 900, 600, 440, 600},
      {"TallerThanTheScreen", 100, 2000, 40, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BrowserPlace place = PlaceBrowserBeside(free, {100, c.mainTop, 600, 700}, 800, c.wantedHeight, 500);
    EXPECT_EQ(place.browser.top, c.top);
    EXPECT_EQ(place.browser.height, c.height);
  }
}

TEST(PlaceBrowserBeside, GapIsKeptOnEitherSide) {
  EXPECT_EQ(PlaceBrowserBeside(kScreen, {100, 0, 600, 700}, 800, 600, 500, 20).browser.left, 720);
  EXPECT_EQ(PlaceBrowserBeside(kScreen, {1100, 0, 600, 700}, 800, 600, 500, 20).browser.left, 280);
  // 1216 pixels would fit on the right but for the gap: the main window
  // slides by the 4 pixels missing.
  const BrowserPlace place = PlaceBrowserBeside(kScreen, {100, 0, 600, 700}, 1216, 600, 500, 8);
  EXPECT_EQ(place.mainLeft, 96);
  EXPECT_EQ(place.browser.left, 704);
}

}  // namespace
}  // namespace vorn
