/*
 * Checks that one number sets both colour and blink.
 */
#include "common/screen.h"

#include <gtest/gtest.h>

TEST(Screen, SetForeground20GivesBlinkingRed) {
  Screen screen;
  screen.setForeground(20);
  // 20 = 16 (blink) + 4 (red).
  EXPECT_EQ(screen.attribute().foreground(), 4);
  EXPECT_TRUE(screen.attribute().blink());
}
