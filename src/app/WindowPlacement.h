// Where the data browser goes the first time it is shown: beside the main
// window rather than over it, so that the main window's buttons stay within
// reach. Plain screen arithmetic, so that it can be checked without a screen.
#pragma once

namespace vorn {

// A window's frame or a screen's free area, in screen pixels.
struct ScreenBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int End() const { return left + width; }     // just right of the box
  int Bottom() const { return top + height; }  // just below the box
};

struct BrowserPlace {
  int mainLeft = 0;   // where the main window's frame goes (its top stays)
  ScreenBox browser;  // the browser's frame
};

// The browser (wanted: its frame at its own size) goes to the right of the
// main window, else to its left; when neither side has room, the main window
// slides towards the left edge as far as needed and the browser takes the
// rest, down to narrowest (its frame's narrowest usable width). It is never
// taller than the free area, and its top is the main window's as far as the
// free area allows. gap: the pixels between the two.
BrowserPlace PlaceBrowserBeside(const ScreenBox& free, const ScreenBox& main, int wantedWidth,
                                int wantedHeight, int narrowest, int gap = 8);

}  // namespace vorn
