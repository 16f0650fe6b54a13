// The process-wide state every program of the system sets once, first thing
// in main, before it opens a file or the terminal.
#ifndef VARNO_PLATFORM_PROCESS_SETUP_H
#define VARNO_PLATFORM_PROCESS_SETUP_H

// Descriptors 0, 1 and 2 exist afterwards: those that were closed are
// opened on /dev/null, so that no file or pipe of the program's own takes
// their numbers and is read as the keyboard or written as the screen. And
// a file size limit makes a write fail (101) instead of killing the
// program with SIGXFSZ before it can end in order.
void setUpProcess();

#endif
