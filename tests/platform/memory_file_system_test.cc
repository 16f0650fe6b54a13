// The in-memory file system answers each call of the seam as the machine's
// own does: the same small tree is made in a temporary directory and in
// memory, the same call made on each, and the two answers compared. As
// root and as another user alike: the memory's user is the process's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testing/memory_file_system.h"
#include "tests/helpers/temp_dir.h"

namespace {

// Runs one probe on the machine's file system and then on MemoryFileSystem and expects the same
// text from both, so no expected answer is written down here. A probe is a closure that makes its
// calls through the FileSystem interface and puts errno names and findings into a string; the
// small functions below build these closures for a table of cases. Each case starts on newly made
// trees, so a probe may remove or rename what it likes. The two tree builders have to stay in
// step, or a case would compare different trees rather than different behaviour.
std::string named(int err) {
  if (err == 0) return "0";
  // The GNU call gives null for a number it has no name for; the number itself then stands in the
  // answer, so two unknown errors still compare as different.
  const char* name = strerrorname_np(err);
  return name ? name : std::to_string(err);
}

// One call, or a few, made on a tree's directory handle; the answer as
// text: the errno's name, and what the call found where it matters.
using Probe = std::function<std::string(FileSystem& files, int base)>;

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores.
struct ComparedCase {
  const char* name;
  Probe probe;
};

// GoogleTest finds this by its argument's type and prints the case's name in a failure instead of
// the struct's raw bytes.
void PrintTo(const ComparedCase& c, std::ostream* out) { *out << c.name; }

// The tree of every case: files of several modes, a hard link, links of
// each kind and directories empty, full and closed to searching.
void makeMachineTree(const bbs::TempDir& machine) {
  const std::string& base = machine.path();
  for (const char* name : {"file", "locked", "readonly", "dir/inner", "full/a", "shut/f"}) {
    // "file" holds the five bytes "hello", which the size and read cases count on; the others hold
    // their own name. The directories dir, full and shut come into being through these paths.
    machine.write(name, std::string(name) == "file" ? "hello" : name);
  }
  ::mkdir((base + "/empty").c_str(), 0755);
  ::chmod((base + "/locked").c_str(), 0);
  ::chmod((base + "/readonly").c_str(), 0444);
  ::chmod((base + "/file").c_str(), 0644);
  ::link((base + "/file").c_str(), (base + "/twin").c_str());
  ::symlink("file", (base + "/link").c_str());
  ::symlink("missing", (base + "/dangling").c_str());
  ::symlink("dir", (base + "/dirlink").c_str());
  ::symlink("loop", (base + "/loop").c_str());
  ::chmod((base + "/shut").c_str(), 0600);
}

// Has to match makeMachineTree name for name, byte for byte and mode for mode. Note the argument
// orders: makeHardLink takes the existing name first, makeLink takes the new name first and then
// the text it points to.
void makeMemoryTree(MemoryFileSystem& files, const std::string& base) {
  for (const char* name : {"file", "locked", "readonly", "dir/inner", "full/a", "shut/f"}) {
    files.writeFile(base + "/" + name, std::string(name) == "file" ? "hello" : name);
  }
  files.setMode(base + "/locked", 0);
  files.setMode(base + "/readonly", 0444);
  files.makeDirectory(base + "/empty");
  files.makeHardLink(base + "/file", base + "/twin");
  files.makeLink(base + "/link", "file");
  files.makeLink(base + "/dangling", "missing");
  files.makeLink(base + "/dirlink", "dir");
  // A link to itself: following it comes back to the same name each time, so the lookup can only
  // end in an error.
  files.makeLink(base + "/loop", "loop");
  // 0600 gives the owner reading without searching: the names in shut can be listed, but shut/f
  // cannot be reached through it, except by root.
  files.setMode(base + "/shut", 0600);
}

// The caller closes the handle. A failed open is recorded as a test failure and the run goes on,
// because an ASSERT cannot be used in a function that returns a value.
int openBase(FileSystem& files, const std::string& base) {
  int handle = -1;
  EXPECT_EQ(files.openAt(kWorkingDirectory, base, OpenFor::lookUp, true, &handle), 0);
  return handle;
}

// The closure copies the pointer and not the characters, so the name has to outlive the probe; the
// string literals in the table do. The same holds for the other builders that take names.
Probe opens(const char* name, OpenFor what, bool follow) {
  return [=](FileSystem& files, int base) {
    int handle;
    int err = files.openAt(base, name, what, follow, &handle);
    // The handle has no value of its own before the open, so it is used only after a success.
    if (err == 0) files.close(handle);
    return named(err);
  };
}

// A call on a handle opened first (which must open).
Probe onHandle(const char* name, OpenFor what, const std::function<int(FileSystem&, int)>& call) {
  return [=](FileSystem& files, int base) {
    int handle;
    int err = files.openAt(base, name, what, true, &handle);
    // The prefix keeps a failed open from passing for the call's own answer: "open: EACCES" is not
    // "EACCES".
    if (err != 0) return "open: " + named(err);
    err = call(files, handle);
    files.close(handle);
    return named(err);
  };
}

Probe statusOf(const char* name) {
  return [=](FileSystem& files, int base) {
    struct stat info;
    int err = files.statusAt(base, name, &info);
    if (err != 0) return named(err);
    // Links are told apart here because the status wanted is that of the name itself: "dangling"
    // should answer as a link and not as a missing file.
    const char* kind = S_ISLNK(info.st_mode) ? "link" : S_ISDIR(info.st_mode) ? "directory" : "file";
    // A directory's size is up to the file system that holds it, so it counts as 0. The mask drops
    // the file type and the mode is printed in decimal: "twin" gives "file size 5 links 2 mode
    // 420", 420 being 0644.
    return std::string(kind) + " size " + std::to_string(S_ISDIR(info.st_mode) ? 0 : info.st_size) + " links " +
           std::to_string(info.st_nlink) + " mode " + std::to_string(info.st_mode & 07777);
  };
}

// The second probe sees the tree as the first left it, and runs even if the first failed, which
// then shows that a refused call changed nothing.
Probe then(Probe first, Probe second) {
  return [=](FileSystem& files, int base) {
    // A statement of its own, since the operands of one long + could be evaluated in either order
    // and the second probe might run first.
    std::string answer = first(files, base);
    return answer + ", " + second(files, base);
  };
}

Probe namesOf(const char* name) {
  return [=](FileSystem& files, int base) {
    int handle;
    int err = files.openAt(base, name, OpenFor::listing, true, &handle);
    if (err != 0) return named(err);
    std::vector<std::string> names;
    err = files.readNames(handle, [&](const char* one) { names.emplace_back(one); });
    files.close(handle);
    // The order in which a directory gives its names is not fixed, so they are sorted before the
    // two sides are compared.
    std::sort(names.begin(), names.end());
    std::string all = named(err);
    for (const std::string& one : names) all += " " + one;
    return all;
  };
}

Probe renames(const char* from, const char* to) {
  return [=](FileSystem& files, int base) { return named(files.renameAt(base, from, base, to)); };
}

Probe removes(const char* name) {
  return [=](FileSystem& files, int base) { return named(files.removeAt(base, name)); };
}

// The second argument is an access mask as access() takes it: F_OK, or W_OK and X_OK alone or
// together.
Probe mayAccess(const char* name, int what) {
  return [=](FileSystem& files, int base) { return named(files.mayAccessAt(base, name, what)); };
}

Probe readsLink(const char* name) {
  return [=](FileSystem& files, int base) {
    std::string text;
    int err = files.readLinkAt(base, name, &text);
    // The text is added after a failure as well, so a call that fails but still fills it in
    // differently shows up.
    return named(err) + " " + text;
  };
}

// Reads up to 16 bytes at offset 1 of the file, and where the handle is then.
Probe readsBytes(const char* name) {
  return [=](FileSystem& files, int base) {
    int handle;
    int err = files.openAt(base, name, OpenFor::reading, true, &handle);
    if (err != 0) return named(err);
    char buffer[16];
    size_t atOne, first, second;
    // From "hello" a read at offset 1 gives the four bytes "ello".
    err = files.readAt(handle, buffer, sizeof buffer, 1, &atOne);
    std::string got = named(err) + " " + std::string(buffer, atOne);
    // These reads use the handle's own position, which readAt must not have moved: the counts are
    // then 2 and 3, and the whole answer "0 ello 2+3". Had readAt left the position at the end,
    // they would be 0 and 0.
    files.read(handle, buffer, 2, &first);
    files.read(handle, buffer + 2, 16, &second);
    files.close(handle);
    return got + " " + std::to_string(first) + "+" + std::to_string(second);
  };
}

// A file made without a name, written, then linked by the name given.
Probe linksUnnamed(const char* name) {
  return [=](FileSystem& files, int base) {
    int handle;
    int err = files.openAt(base, ".", OpenFor::newUnnamed, true, &handle);
    // A file system that cannot make unnamed files answers EOPNOTSUPP here, which the test below
    // takes as a reason to skip.
    if (err != 0) return named(err);
    size_t wrote;
    files.write(handle, "new", 3, &wrote);
    struct stat before;
    // Taken before the link is made, when no name leads to the file and its link count is 0; a new
    // name then gives "0 links, then 0".
    files.status(handle, &before);
    err = files.linkUnnamed(handle, base, name);
    files.close(handle);
    return std::to_string(before.st_nlink) + " links, then " + named(err);
  };
}

// Writes at an offset past the end, truncates, and reads the size back.
Probe writesAndTruncates() {
  return [](FileSystem& files, int base) {
    int handle;
    int err = files.openAt(base, "file", OpenFor::readWrite, true, &handle);
    if (err != 0) return named(err);
    size_t wrote;
    // One byte at offset 8 of a five-byte file leaves a gap at 5 to 7 and makes the size 9; after
    // the truncation it is 2, so the answer is "9 2".
    files.writeAt(handle, "!", 1, 8, &wrote);
    struct stat grown, cut;
    files.status(handle, &grown);
    files.truncate(handle, 2);
    files.status(handle, &cut);
    files.close(handle);
    return std::to_string(grown.st_size) + " " + std::to_string(cut.st_size);
  };
}

// Answers may depend on the user: root gets past the modes of "locked" and "shut". The table
// therefore says only what to call, and either outcome passes if both sides agree.
const ComparedCase kCompared[] = {
    {"OpenAFile", opens("file", OpenFor::reading, false)},
    {"OpenNothing", opens("missing", OpenFor::reading, false)},
    {"OpenBelowAFile", opens("file/x", OpenFor::reading, false)},
    {"OpenALinkUnfollowed", opens("link", OpenFor::reading, false)},
    {"OpenALinkFollowed", opens("link", OpenFor::reading, true)},
    {"OpenADanglingLink", opens("dangling", OpenFor::reading, true)},
    {"OpenALoop", opens("loop", OpenFor::reading, true)},
    {"OpenADirectoryToRead", opens("dir", OpenFor::reading, false)},
    {"OpenADirectoryToRewrite", opens("dir", OpenFor::readWrite, false)},
    {"OpenADirectoryToWrite", opens("dir", OpenFor::writing, false)},
    {"OpenAFileOfModeZero", opens("locked", OpenFor::reading, false)},
    {"RewriteAReadOnlyFile", opens("readonly", OpenFor::readWrite, false)},
    {"OpenInADirectoryClosedToSearch", opens("shut/f", OpenFor::reading, false)},
    {"LookUpInAFile", opens("file", OpenFor::lookUp, false)},
    {"LookUpALinkToADirectoryUnfollowed", opens("dirlink", OpenFor::lookUp, false)},
    {"LookUpALinkToADirectoryFollowed", opens("dirlink", OpenFor::lookUp, true)},
    {"LookUpALinkToAFile", opens("link", OpenFor::lookUp, false)},
    {"ListALinkUnfollowed", opens("dirlink", OpenFor::listing, false)},
    {"ListAFile", opens("file", OpenFor::listing, false)},
    {"ListADirectoryClosedToSearch", namesOf("shut")},
    {"ListADirectory", namesOf("dir")},
    {"MakeANameThatIsThere", opens("file", OpenFor::newNamed, false)},
    {"MakeTheNameOfADanglingLink", opens("dangling", OpenFor::newNamed, false)},
    {"MakeANameBelowNothing", opens("missing/x", OpenFor::newNamed, false)},
    {"MakeANewName", then(opens("new", OpenFor::newNamed, false), statusOf("new"))},
    {"MakeInADirectoryClosedToSearch", opens("shut/new", OpenFor::newNamed, false)},
    {"MakeUnnamedInAFile", opens("file", OpenFor::newUnnamed, true)},
    {"LinkUnnamedByANewName", then(linksUnnamed("fresh"), statusOf("fresh"))},
    {"LinkUnnamedByATakenName", linksUnnamed("file")},
    {"ReadALookUpHandle", onHandle("dir", OpenFor::lookUp, [](FileSystem& f, int h) {
       char byte;
       size_t done;
       return f.read(h, &byte, 1, &done);
     })},
    {"ReadADirectory", onHandle("dir", OpenFor::listing, [](FileSystem& f, int h) {
       char byte;
       size_t done;
       return f.readAt(h, &byte, 1, 0, &done);
     })},
    {"WriteAFileOpenedToRead", onHandle("file", OpenFor::reading, [](FileSystem& f, int h) {
       size_t done;
       return f.write(h, "x", 1, &done);
     })},
    {"TruncateAFileOpenedToRead", onHandle("file", OpenFor::reading, [](FileSystem& f, int h) {
       return f.truncate(h, 0);
     })},
    {"TruncateALookUpHandle", onHandle("dir", OpenFor::lookUp, [](FileSystem& f, int h) { return f.truncate(h, 0); })},
    {"SyncALookUpHandle", onHandle("dir", OpenFor::lookUp, [](FileSystem& f, int h) { return f.sync(h); })},
    {"SyncAFileOpenedToRead", onHandle("file", OpenFor::reading, [](FileSystem& f, int h) { return f.sync(h); })},
    {"SyncADirectory", onHandle("dir", OpenFor::listing, [](FileSystem& f, int h) { return f.sync(h); })},
    {"ListALookUpHandle", onHandle("dir", OpenFor::lookUp, [](FileSystem& f, int h) {
       // The names are thrown away; the case compares the error alone.
       return f.readNames(h, [](const char*) {});
     })},
    {"ListAFileHandle", onHandle("file", OpenFor::reading, [](FileSystem& f, int h) {
       return f.readNames(h, [](const char*) {});
     })},
    {"ChangeTheModeOfALookUpHandle", onHandle("dir", OpenFor::lookUp, [](FileSystem& f, int h) {
       return f.changeMode(h, 0700);
     })},
    {"LockALookUpHandle", onHandle("dir", OpenFor::lookUp, [](FileSystem& f, int h) { return f.lock(h); })},
    {"LockAFile", onHandle("file", OpenFor::reading, [](FileSystem& f, int h) { return f.lock(h); })},
    {"ReadAnUnnamedFile", onHandle(".", OpenFor::newUnnamed, [](FileSystem& f, int h) {
       char byte;
       size_t done;
       return f.read(h, &byte, 1, &done);
     })},
    {"CloseTwice", onHandle("file", OpenFor::reading, [](FileSystem& f, int h) {
       f.close(h);
       // The handle is already given up by the close above, and this second answer is the one
       // compared.
       return f.close(h);
     })},
    {"ReadBytes", readsBytes("file")},
    {"WriteAndTruncate", writesAndTruncates()},
    {"StatusOfAFileWithTwoNames", statusOf("twin")},
    {"StatusOfADanglingLink", statusOf("dangling")},
    {"StatusOfADirectory", statusOf("full")},
    {"StatusBelowADirectoryClosedToSearch", statusOf("shut/f")},
    {"ReadAFileAsALink", readsLink("file")},
    {"ReadALink", readsLink("dirlink")},
    {"ReadNothingAsALink", readsLink("missing")},
    {"RemoveADirectory", removes("dir")},
    {"RemoveNothing", removes("missing")},
    {"RemoveTheDirectoryItself", removes(".")},
    {"RemoveALink", then(removes("link"), statusOf("file"))},
    {"RemoveOneNameOfTwo", then(removes("twin"), statusOf("file"))},
    {"RenameAFileOverADirectory", renames("file", "empty")},
    {"RenameADirectoryOverAFile", renames("empty", "file")},
    {"RenameADirectoryIntoItself", renames("dir", "dir/sub")},
    {"RenameNothing", renames("missing", "file")},
    {"RenameOverADirectoryThatHoldsNames", renames("empty", "full")},
    {"RenameOverAnEmptyDirectory", then(renames("full", "empty"), namesOf("empty"))},
    {"RenameALinkOverAFile", then(renames("link", "file"), statusOf("file"))},
    {"RenameOverAnotherNameOfTheSameFile", then(renames("file", "twin"), statusOf("file"))},
    {"RenameIntoADirectoryClosedToSearch", renames("file", "shut/file")},
    {"MayWriteAReadOnlyFile", mayAccess("readonly", W_OK)},
    {"MayWriteALinkItself", mayAccess("dangling", W_OK)},
    {"MayChangeTheDirectory", mayAccess(".", W_OK | X_OK)},
    {"MayRunAFile", mayAccess("file", X_OK)},
    {"MayAnythingOfNothing", mayAccess("missing", F_OK)},
    {"WriteTheNullDevice", [](FileSystem& files, int) {
       int handle;
       // An absolute path, so the base handle is not needed. makeMemoryTree makes no such name:
       // the memory has to know the device by itself.
       int err = files.openAt(kWorkingDirectory, "/dev/null", OpenFor::writing, true, &handle);
       if (err != 0) return named(err);
       size_t done;
       err = files.write(handle, "xyz", 3, &done);
       std::string got = named(err) + " " + std::to_string(done) + " " + named(files.sync(handle));
       files.close(handle);
       return got;
     }},
};

class MemoryAgainstMachine : public testing::TestWithParam<ComparedCase> {};

TEST_P(MemoryAgainstMachine, AnswersAlike) {
  bbs::TempDir machine;
  makeMachineTree(machine);
  FileSystem& posix = posixFileSystem();
  int base = openBase(posix, machine.path());
  // Has to run while shut still has mode 0600; the chmod after it would change the answers of the
  // cases that go through shut.
  std::string onMachine = GetParam().probe(posix, base);
  posix.close(base);
  ::chmod((machine.path() + "/shut").c_str(), 0755);  // so that the tree can be removed
  // Searched for anywhere in the answer, because it may follow "open: " or stand before the second
  // half of a joined probe.
  if (onMachine.find("EOPNOTSUPP") != std::string::npos) {
    GTEST_SKIP() << "the temporary directory's file system makes no file without a name";
  }

  MemoryFileSystem memory;
  // The kernel judges opens by the effective ids, so the memory gets the same ones; otherwise
  // "locked" could open for root on one side and be refused on the other.
  memory.setUser(::geteuid(), ::getegid());
  makeMemoryTree(memory, "/case");
  base = openBase(memory, "/case");
  EXPECT_EQ(GetParam().probe(memory, base), onMachine);
  memory.close(base);
  // With the base closed too, nothing may be open: this catches a probe that forgets a close, and
  // a failed open that still keeps a handle.
  EXPECT_EQ(memory.openHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Calls, MemoryAgainstMachine, testing::ValuesIn(kCompared),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
