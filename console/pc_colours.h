// PC colour numbers as the SGR parameters of ANSI terminals. The PC numbers
// its colours blue 1, green 2, red 4 and bright 8; ANSI red 1, green 2,
// blue 4, so each hue keeps its name and changes its number.
#ifndef VARNO_CONSOLE_PC_COLOURS_H
#define VARNO_CONSOLE_PC_COLOURS_H

// The ANSI number (0-7) of the hue of PC colour 0-7.
constexpr int ansiHue(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// PC foreground 0-7 as SGR 30-37, the bright 8-15 as 90-97.
constexpr int sgrForeground(int pc) { return (pc < 8 ? 30 : 90) + ansiHue(pc & 7); }

// PC background 0-7 as SGR 40-47.
constexpr int sgrBackground(int pc) { return 40 + ansiHue(pc & 7); }

#endif
