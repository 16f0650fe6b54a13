// The main menu's screen: the settings with their command letters, and the
// two message rows (11 and 12) that the commands share.
#ifndef VARNO_CONFIG_MENU_H
#define VARNO_CONFIG_MENU_H

#include "console/screen.h"
#include "config/config_state.h"

constexpr int kMessageRow = 11;
constexpr int kHintRow = 12;

constexpr const char* kDataPathLabel = "A) Path to FBASES.DAT : ";
constexpr const char* kBulletinPathLabel = "B) Path to VARNO.ASC  : ";
constexpr const char* kTopCountLabel = "C) Top ## Downloaded  : ";
constexpr int kValueColumn = 25;  // where a setting's value starts
constexpr char kEmptyCell = static_cast<char>(176);  // ░, a field cell not typed yet

// Draws rows 1 to 9. Rows 10 to 12 are left alone, so the last command's
// message stays in view while the next key is awaited.
void drawMenu(Screen& screen, const ConfigState& state);

void clearMessageRows(Screen& screen);

// The entry field of a setting: its label in 11 and `cells` empty cells (░)
// in 10 on the setting's row, the cursor left on the first cell.
void drawEntryField(Screen& screen, int row, const char* label, int cells);

// Commands and paths take letters in either case: only a to z change.
inline int upperCasedKey(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

// The Q command's message, also shown when the keys run out.
void showAborting(Screen& screen);

#endif
