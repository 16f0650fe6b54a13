// The one palette: each colour's SGR number names the same hue as its RGB,
// so the web page, the terminal and the ANSI file agree on every colour.
#include <gtest/gtest.h>

#include <string>

#include "console/pc_colours.h"

namespace {

// The ANSI hue of an RGB value: of a dark colour every channel that is lit
// at all (brown's half green too), of a bright one the channels lit full;
// the 55 that brightens every channel is no hue.
int hueOf(const std::string& rgb, bool bright) {
  int hue = 0;
  for (int channel = 0; channel < 3; ++channel) {
    std::string value = rgb.substr(1 + 2 * channel, 2);
    if (bright ? value == "ff" : value != "00") hue |= 1 << channel;  // red 1, green 2, blue 4
  }
  return hue;
}

TEST(PcColours, SgrNumbersNameTheHueOfTheirRgb) {
  for (int pc = 0; pc < 16; ++pc) {
    std::string rgb = kPcColours[pc].rgb;
    ASSERT_EQ(rgb.size(), 7u) << pc;
    bool bright = rgb.find("ff") != std::string::npos || rgb == "#555555";
    EXPECT_EQ(bright, pc >= 8) << pc << " " << rgb;
    EXPECT_EQ(sgrForeground(pc), (pc < 8 ? 30 : 90) + hueOf(rgb, bright)) << pc << " " << rgb;
    if (pc < 8) {
      EXPECT_EQ(sgrBackground(pc), 40 + hueOf(rgb, bright)) << pc << " " << rgb;
    }
  }
  // A bright background is the dark colour behind the blink bit.
  EXPECT_EQ(sgrBackground(9), sgrBackground(1));
  EXPECT_STREQ(kPcColours[6].rgb, "#aa5500");  // brown, as a PC shows it
}

}  // namespace
