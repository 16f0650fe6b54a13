// The S command's file work: VARNO.CFG written anew with the settings and
// the selected areas.
#ifndef VARNO_CONFIG_SAVE_H
#define VARNO_CONFIG_SAVE_H

#include "platform/status.h"
#include "config/config_state.h"

// The names are the listName of every selected area, in list order. When no
// list was loaded in this run the names VARNO.CFG already holds are written
// back line for line, so a save from the menu alone loses no selection. The
// file is replaced atomically; on failure the old one stays as it was.
Status saveConfig(const ConfigState& state);

#endif
