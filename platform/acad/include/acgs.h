#pragma once
// The graphics system's direct display of an image in a viewport.

// Shows the image in the viewport's window: width x height pixels of four bytes (blue, green, red
// and a fourth byte that is not shown), top row first, rows following without gaps. (originX,
// originY) is the image's top-left corner in the viewport's device coordinates, which count up
// from its lower-left corner. False for a viewport the current drawing does not show, no image,
// or a transparent display, which this host does not offer.
bool acgsDisplayImage(int viewportNumber, int originX, int originY, int imageWidth, int imageHeight,
                      const void* imageData, int transparency);

// The viewport's extent in its window's pixels (left and right, bottom and top; the viewport's
// device coordinates count up from its lower-left corner). False for a viewport the current
// drawing does not show.
bool acgsGetViewportInfo(int viewportNumber, int& left, int& bottom, int& right, int& top);

#include <vector>
// The last image shown, as it was handed over, for tests to read (all zero before the first).
struct OvDisplayedImage {
  int viewport = 0, originX = 0, originY = 0, width = 0, height = 0;
  std::vector<unsigned char> bytes;
};
const OvDisplayedImage& ovacad_last_displayed_image();
