// A real browser for the tests of web pages: Debian's headless Chromium
// takes a screenshot of a page, and python3 (its zlib) decodes the PNG into
// pixels that a test reads.
//
//   std::string chromium = findChromium();       // GTEST_SKIP when ""
//   Picture shot;
//   std::vector<std::string> logged;              // what the page's console.log wrote
//   std::string error = screenshot(chromium, dir / "top.html", {412, 915, 2.625}, dir.path(),
//                                  &shot, &logged);
//   ASSERT_EQ(error, "");
//   Rgb corner = shot.at(0, 0);
#ifndef VARNO_TESTS_HELPERS_BROWSER_H
#define VARNO_TESTS_HELPERS_BROWSER_H

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row from the top left

  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A browser window: its size in CSS pixels and the device's pixels to each
// (a phone's 2.625); the picture has width * scale by height * scale pixels.
struct BrowserWindow {
  int width = 0;
  int height = 0;
  double scale = 1;
};

// $VARNO_CHROMIUM when set, else chromium (or chromium-browser) found on
// PATH; "" when there is none.
std::string findChromium();

// Opens the file page in a headless Chromium with a new, empty profile under
// scratch and the window given, and decodes its picture; scrollbars are
// drawn where the page has them. When logged is given, it receives the
// messages of the page's console.log, in their order: the page is laid out
// first in a window of the browser's own size, then again in the one
// given, so a message written on each resize comes last from the picture's
// layout. Returns "" on success, else what went wrong (with Chromium's own
// words).
std::string screenshot(const std::string& chromium, const std::string& page,
                       const BrowserWindow& window, const std::string& scratch, Picture* picture,
                       std::vector<std::string>* logged = nullptr);

#endif
