// The process-wide state every program of the system sets once, first thing
// in main, before it opens a file or the terminal.
#ifndef VARNO_PLATFORM_PROCESS_SETUP_H
#define VARNO_PLATFORM_PROCESS_SETUP_H

#include <sys/types.h>

// Descriptors 0, 1 and 2 exist afterwards: those that were closed are
// opened on /dev/null, so that no file or pipe of the program's own takes
// their numbers and is read as the keyboard or written as the screen. And
// a file size limit makes a write fail (101) instead of killing the
// program with SIGXFSZ before it can end in order. The effective user is
// asked once.
void setUpProcess();

// The effective user and group the program runs as: asked of the file
// system once, by setUpProcess(), for the whole run (a process that never
// called it asks each time). With root's rights, links are checked by
// root's rule.
uid_t runUser();
gid_t runGroup();
inline bool runsAsRoot() { return runUser() == 0; }

#endif
