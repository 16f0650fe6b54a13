// A real browser for the tests of web pages: Debian's headless Chromium
// takes a screenshot of a page, and python3 (its zlib) decodes the PNG into
// pixels that a test reads.
//
//   std::string chromium = findChromium();       // GTEST_SKIP when ""
//   Picture shot;
//   std::string error = screenshot(chromium, dir / "top.html", 1000, 400, dir.path(), &shot);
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

// $VARNO_CHROMIUM when set, else chromium (or chromium-browser) found on
// PATH; "" when there is none.
std::string findChromium();

// Opens the file page in a headless Chromium with a new, empty profile under
// scratch and a window of width by height pixels, and decodes its picture.
// Returns "" on success, else what went wrong (with Chromium's own words).
std::string screenshot(const std::string& chromium, const std::string& page, int width,
                       int height, const std::string& scratch, Picture* picture);

#endif
