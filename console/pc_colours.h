// The 16 PC colours, once for every renderer: their RGB for the web page
// and their SGR numbers for terminals and ANSI files. The PC numbers its
// colours blue 1, green 2, red 4 and bright 8; ANSI red 1, green 2, blue 4,
// so each hue keeps its name and changes its number.
#ifndef VARNO_CONSOLE_PC_COLOURS_H
#define VARNO_CONSOLE_PC_COLOURS_H

struct PcColour {
  const char* rgb;    // as a VGA text screen shows it: "#0000aa"
  int sgrForeground;  // the ANSI colour of its name: 30-37, bright 90-97
};

// By PC colour number. 6 is brown, not dark yellow, as on the PC.
inline constexpr PcColour kPcColours[16] = {
    {"#000000", 30}, {"#0000aa", 34}, {"#00aa00", 32}, {"#00aaaa", 36},
    {"#aa0000", 31}, {"#aa00aa", 35}, {"#aa5500", 33}, {"#aaaaaa", 37},
    {"#555555", 90}, {"#5555ff", 94}, {"#55ff55", 92}, {"#55ffff", 96},
    {"#ff5555", 91}, {"#ff55ff", 95}, {"#ffff55", 93}, {"#ffffff", 97},
};

// PC foreground 0-7 as SGR 30-37, the bright 8-15 as 90-97.
constexpr int sgrForeground(int pc) { return kPcColours[pc & 15].sgrForeground; }

// PC background 0-7 as SGR 40-47: the PC has no bright backgrounds.
constexpr int sgrBackground(int pc) { return kPcColours[pc & 7].sgrForeground + 10; }

#endif
