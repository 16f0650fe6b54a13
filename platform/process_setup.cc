/*
 * Answers the run's user and group from a copy taken at setup.
 */
#include "platform/process_setup.h"

#include <csignal>

#include "platform/file_system.h"

namespace {

// A flag of its own, since 0 is root's real id and cannot mean not asked yet.
bool gAsked = false;
uid_t gUser = 0;
gid_t gGroup = 0;

}  // namespace

void setUpProcess() {
  fillStandardDescriptors();
  std::signal(SIGXFSZ, SIG_IGN);
  gUser = fileSystem().effectiveUser();
  gGroup = fileSystem().effectiveGroup();
  gAsked = true;
}

uid_t runUser() { return gAsked ? gUser : fileSystem().effectiveUser(); }
gid_t runGroup() { return gAsked ? gGroup : fileSystem().effectiveGroup(); }
