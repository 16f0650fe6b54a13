#include "platform/process_setup.h"

#include <csignal>

#include "platform/file_system.h"

void setUpProcess() {
  fillStandardDescriptors();
  std::signal(SIGXFSZ, SIG_IGN);
}
