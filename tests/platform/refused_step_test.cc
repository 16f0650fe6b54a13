// A refused access (5) in a replacement names the step it was refused at,
// so that the error line leads the sysop to the right rights: the file's
// own, or its directory's for a new file and for the rename.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/replacement_file.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/watched_file_system.h"

namespace {

struct StepCase {
  const char* what;
  bbs::Call call;
  OpenFor open;  // for openAt: what the refused handle was for
  ReplacementFile::NewFile newFile;
  Operation step;
};

TEST(RefusedStep, EachStepOfAReplacementIsNamed) {
  const StepCase cases[] = {
      {"new file without a name", bbs::Call::openAt, OpenFor::newUnnamed, ReplacementFile::NewFile::unnamedFirst,
       Operation::makingNewFileIn},
      {"named new file", bbs::Call::openAt, OpenFor::newNamed, ReplacementFile::NewFile::named,
       Operation::makingNewFileIn},
      {"the new file's name", bbs::Call::linkUnnamed, OpenFor::reading, ReplacementFile::NewFile::unnamedFirst,
       Operation::makingNewFileIn},
      {"the rename", bbs::Call::renameAt, OpenFor::reading, ReplacementFile::NewFile::named,
       Operation::renamingOver},
      {"the bytes", bbs::Call::write, OpenFor::reading, ReplacementFile::NewFile::named, Operation::writing},
  };
  for (const StepCase& c : cases) {
    bbs::TempDir dir;
    dir.write("misc/VARNO.ASC", "old");
    setenv("VARNO_DRIVE_C", dir.path().c_str(), 1);
    bool refused = false;
    bbs::WatchedFileSystem refusing([&](const bbs::CallSeen& call) {
      if (refused || call.call != c.call || (c.call == bbs::Call::openAt && call.what != c.open)) return 0;
      refused = true;
      return EACCES;
    });
    Status status;
    {
      UsingFileSystem using_(refusing);
      ReplacementFile file(c.newFile);
      status = file.create("C:\\MISC\\VARNO.ASC");
      if (status.ok()) status = file.write("new");
      if (status.ok()) status = file.commit();
    }
    unsetenv("VARNO_DRIVE_C");
    if (!refused) {
      // A file system without files of no name takes the named way.
      EXPECT_NE(c.newFile, ReplacementFile::NewFile::named) << c.what;
      continue;
    }
    EXPECT_EQ(status.code, kAccessDenied) << c.what;
    EXPECT_EQ(status.operation, c.step) << c.what;
    EXPECT_EQ(dir.read("misc/VARNO.ASC"), "old") << c.what;
  }
}

}  // namespace
