/*
 * Checks the file helpers against a real file system, with a new temporary folder for each test.
 * The areas covered are replacing a file as a whole, keeping a relative path inside a root,
 * measuring free space, reading files, making folders and removing trees. Many cases place
 * something awkward in the way, such as a symlink, a pipe, a folder or a locked temporary file,
 * and then look at both the result and what was left untouched.
 */
#include "engine/fs/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace fs = kelvo::fs;
namespace stdfs = std::filesystem;
using testing_support::TempDir;

namespace {

using testing_support::ReadText;
using testing_support::WriteText;

// Returns the permission bits together with setuid, setgid and sticky. A path that cannot be read
// gives 0, which differs from the modes expected in these tests. Symlinks are followed.
unsigned ModeOf(const stdfs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace

TEST(AtomicReplace, WritesNewFileAndReplacesExistingOne) {
  TempDir dir;
  const auto target = dir / "a.txt";
  std::string error;
  ASSERT_TRUE(fs::AtomicReplace(target, "first", &error)) << error;
  EXPECT_EQ(ReadText(target), "first");
  // A new file gets mode 0644 when the caller names none.
  EXPECT_EQ(ModeOf(target), 0644u);

  ::chmod(target.c_str(), 0640);
  // The length of 7 carries the embedded null through; without it the content would end after
  // "se".
  ASSERT_TRUE(fs::AtomicReplace(target, std::string("se\0cond", 7), &error)) << error;
  EXPECT_EQ(ReadText(target), std::string("se\0cond", 7));
  EXPECT_EQ(ModeOf(target), 0640u) << "an existing file keeps its permission bits";

  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(AtomicReplace, ExplicitModeAndEmptyContent) {
  TempDir dir;
  const auto target = dir / "secret";
  // The mode given here takes the place of the default 0644 for a file that does not exist yet.
  ASSERT_TRUE(fs::AtomicReplaceWithMode(target, "", 0600));
  EXPECT_EQ(ModeOf(target), 0600u);
  EXPECT_EQ(ReadText(target), "");
}

TEST(AtomicReplace, FailsClearlyWithoutTouchingTheTarget) {
  TempDir dir;
  std::string error;
  // The missing parent folder is not created on the caller's behalf, and the message has to name
  // the path.
  EXPECT_FALSE(fs::AtomicReplace(dir / "missing-folder" / "a.txt", "x", &error));
  EXPECT_NE(error.find("missing-folder"), std::string::npos) << error;

  // A folder in the way is not replaced by a file.
  stdfs::create_directory(dir / "taken");
  WriteText(dir / "taken" / "inside", "keep");
  EXPECT_FALSE(fs::AtomicReplace(dir / "taken", "x", &error));
  EXPECT_EQ(ReadText(dir / "taken" / "inside"), "keep");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1) << "the failed write's temporary file is removed";

  // A pipe (or a device) in the way stays what it is: `snapshot --out
  // /dev/full` once renamed a picture over the device.
  const auto pipe = dir / "pipe";
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
  EXPECT_FALSE(fs::AtomicReplace(pipe, "x", &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  // The status is read without following links or opening the pipe, as opening one for reading
  // could block the test.
  EXPECT_TRUE(stdfs::is_fifo(stdfs::symlink_status(pipe)));
  entries = 0;
  for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2) << "the folder in the way and the pipe, no temporary file";
}

// A writer killed at a random moment leaves either the old or the new
// content, never a mix or a truncated file.
TEST(AtomicReplace, KilledWriterLeavesOldOrNewFile) {
  TempDir dir;
  const auto target = dir / "big.bin";
  const std::string oldContent(3 * 1024 * 1024, 'o');
  // The two contents differ in letter and by 17 bytes in length, so a truncated or mixed file
  // equals neither of them.
  const std::string newContent(3 * 1024 * 1024 + 17, 'n');
  // A fixed seed repeats the same delays from run to run, though where a kill lands still depends
  // on the machine.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayMicros(0, 30000);
  int sawOld = 0;
  int sawNew = 0;
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    // Starts the round from known content and also sweeps the temporary file a killed writer may
    // have left in the round before.
    ASSERT_TRUE(fs::AtomicReplace(target, oldContent));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop, so it cannot run on into the rest of the test; only the
      // kill below ends it.
      for (;;) {
        fs::AtomicReplace(target, newContent);
        fs::AtomicReplace(target, oldContent);
      }
    }
    ::usleep(static_cast<useconds_t>(delayMicros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting until the child is gone makes sure nothing is still writing when the file is read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string seen = ReadText(target);
    if (seen == oldContent) {
      ++sawOld;
    } else if (seen == newContent) {
      ++sawNew;
    } else {
      FAIL() << "round " << round << ": torn file of " << seen.size() << " bytes";
    }
  }
  // How many kills of the last round landed inside a write (a temporary file
  // was left over); the next successful replace takes it away.
  auto leftOver = [&dir] {
    int count = 0;
    for (const auto& entry : stdfs::directory_iterator(dir.path())) {
      if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++count;
    }
    return count;
  };
  const int interrupted = leftOver();
  EXPECT_LE(interrupted, 1);  // the earlier rounds' leftovers went with each round's replace
  ASSERT_TRUE(fs::AtomicReplace(target, oldContent));
  EXPECT_EQ(leftOver(), 0);
  // These numbers are recorded and not checked, because they depend on timing.
  RecordProperty("interrupted_writes", interrupted);
  RecordProperty("old_seen", sawOld);
  RecordProperty("new_seen", sawNew);
}

// What a replace sweeps from the target's folder: only temporary files of
// that target whose writer is gone; one still being written stays.
TEST(AtomicReplace, SweepsOnlyTheTargetsAbandonedTemporaryFiles) {
  TempDir dir;
  struct Case {
    const char* name;
    bool locked;  // a writer still holds it
    bool swept;
  };
  // A swept name is a dot, the target's name, ".tmp-" and six characters. The cases that stay
  // break one condition at a time: still locked, another target, seven characters, no leading dot.
  const Case cases[] = {
      {".data.json.tmp-Ab12Cd", false, true},   {".data.json.tmp-Zz99yy", true, false},
      {".other.json.tmp-Ab12Cd", false, false}, {".data.json.tmp-Ab12Cd7", false, false},
      {"data.json.tmp-Ab12Cd", false, false},
  };
  std::vector<int> locks;
  for (const Case& c : cases) {
    WriteText(dir / c.name, "partial");
    if (c.locked) {
      // An flock lock belongs to the open file, not to the process, so a lock held here also
      // blocks another open of the same file within this test.
      const int fd = ::open((dir / c.name).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
      locks.push_back(fd);
    }
  }
  std::string error;
  ASSERT_TRUE(fs::AtomicReplace(dir / "data.json", "{}", &error)) << error;
  for (const Case& c : cases) EXPECT_EQ(stdfs::exists(dir / c.name), !c.swept) << c.name;
  EXPECT_EQ(ReadText(dir / "data.json"), "{}");
  // Closing releases the locks, so this has to wait until the checks are done.
  for (int fd : locks) ::close(fd);
}

TEST(Confine, RefusesEscapesAndKeepsInnerPaths) {
  TempDir dir;
  const auto root = dir / "root";
  stdfs::create_directories(root / "a" / "b");
  stdfs::create_directories(dir / "outside");
  // This sibling's name begins with the root's name, so comparing paths as plain text would
  // wrongly take it for a part of the root.
  stdfs::create_directories(dir / "root-other");
  stdfs::create_directory_symlink(dir / "outside", root / "out-link");
  stdfs::create_directory_symlink(root / "a", root / "in-link");
  // The target of this link is never created, so the link dangles; it must be refused even so.
  stdfs::create_symlink(dir / "outside" / "f", root / "file-link");
  // Results are built on the resolved root, which may differ from the given one if the temporary
  // folder itself is reached through a link.
  const auto canonicalRoot = stdfs::canonical(root);

  struct Case {
    const char* path;
    const char* expected;  // relative to the root, or nullptr when refused
  };
  // For "a/../../x" the first step up only returns to the root and the second leaves it, so it is
  // refused. A link that stays inside keeps its own name in the result, and "..x" is an ordinary
  // name.
  const Case cases[] = {
      {"../x", nullptr},
      {"/abs", nullptr},
      {"a/../../x", nullptr},
      {"..", nullptr},
      {"", nullptr},
      {"out-link/x", nullptr},
      {"out-link", nullptr},
      {"file-link", nullptr},
      {"../root-other/x", nullptr},
      {"a/./b", "a/b"},
      {"a/b/../c.txt", "a/c.txt"},
      {"new/deeper/file.json", "new/deeper/file.json"},
      {"in-link/b", "in-link/b"},
      {"./x", "x"},
      {"..x/y", "..x/y"},
  };
  for (const auto& c : cases) {
    const auto confined = fs::Confine(root, c.path);
    if (c.expected == nullptr) {
      // The message is evaluated only when the check fails, that is, when there is a path to
      // print.
      EXPECT_FALSE(confined) << "\"" << c.path << "\" was let through as " << confined->string();
    } else {
      ASSERT_TRUE(confined) << "\"" << c.path << "\" was refused";
      EXPECT_EQ(*confined, canonicalRoot / c.expected) << c.path;
    }
  }
}

TEST(Confine, RootWithTrailingSlashAndIsInside) {
  TempDir dir;
  stdfs::create_directories(dir / "r");
  const auto confined = fs::Confine((dir / "r").string() + "/", "x/y");
  ASSERT_TRUE(confined);
  EXPECT_EQ(*confined, stdfs::canonical(dir / "r") / "x" / "y");
  // Read as a C string this path would be just "a"; the explicit length passes on what follows the
  // null, and the whole is refused.
  EXPECT_FALSE(fs::Confine(dir / "r", std::string("a\0/../../x", 11)));
  // A root that does not exist yet still confines.
  const auto later = fs::Confine(dir / "later", "sub/f");
  ASSERT_TRUE(later);
  // Only the parent can be resolved here, since canonical requires a path that exists.
  EXPECT_EQ(*later, stdfs::canonical(dir.path()) / "later" / "sub" / "f");
  EXPECT_FALSE(fs::Confine(dir / "later", "../r/x"));
  EXPECT_TRUE(fs::IsInside(dir / "r", dir / "r" / "x"));
  // Sharing the leading text "r" does not make r2 a part of r.
  EXPECT_FALSE(fs::IsInside(dir / "r", dir / "r2"));
}

TEST(FreeSpace, AsksTheNearestExistingFolder) {
  TempDir dir;
  std::string error;
  const auto here = fs::FreeSpace(dir.path(), &error);
  ASSERT_TRUE(here) << error;
  EXPECT_GT(*here, 0u);
  // None of these three levels exists, so the answer has to come from the temporary folder above
  // them.
  const auto deeper = fs::FreeSpace(dir / "not" / "yet" / "there", &error);
  ASSERT_TRUE(deeper) << error;
  EXPECT_GT(*deeper, 0u);
}

TEST(FileHelpers, EnsureDirectoryAndReadFile) {
  TempDir dir;
  std::string error;
  EXPECT_TRUE(fs::EnsureDirectory(dir / "x" / "y", &error)) << error;
  EXPECT_TRUE(stdfs::is_directory(dir / "x" / "y"));
  // Asking again for an existing folder is a success, so callers need not check first.
  EXPECT_TRUE(fs::EnsureDirectory(dir / "x" / "y"));
  WriteText(dir / "file", "abc");
  // A file of that name is not accepted as a folder, neither at the end of the path nor in the
  // middle of it.
  EXPECT_FALSE(fs::EnsureDirectory(dir / "file", &error));
  EXPECT_FALSE(fs::EnsureDirectory(dir / "file" / "sub"));
  EXPECT_EQ(fs::ReadFile(dir / "file"), std::optional<std::string>("abc"));
  EXPECT_FALSE(fs::ReadFile(dir / "absent", &error));
  EXPECT_NE(error.find("absent"), std::string::npos);
}

TEST(RemoveRecursive, DeletesTreeWithoutFollowingLinks) {
  TempDir dir;
  const auto root = dir / "root";
  stdfs::create_directories(root / "logs" / "old");
  stdfs::create_directories(dir / "precious");
  WriteText(dir / "precious" / "keep.txt", "keep");
  WriteText(root / "logs" / "old" / "a.log", "a");
  // One link lies inside the tree to be removed and the other directly under the root, to cover
  // links met on the way and a link named as the target.
  stdfs::create_directory_symlink(dir / "precious", root / "logs" / "link-to-precious");
  stdfs::create_directory_symlink(dir / "precious", root / "top-link");

  std::string error;
  ASSERT_TRUE(fs::RemoveRecursive(root, "logs", &error)) << error;
  EXPECT_FALSE(stdfs::exists(root / "logs"));
  EXPECT_EQ(ReadText(dir / "precious" / "keep.txt"), "keep");

  // A symlink at the end is removed as a link; its target stays.
  ASSERT_TRUE(fs::RemoveRecursive(root, "top-link", &error)) << error;
  // The link's own status is needed: a plain exists would follow it, so a link left behind would
  // be judged by its target.
  EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(root / "top-link")));
  EXPECT_EQ(ReadText(dir / "precious" / "keep.txt"), "keep");

  // Removing something that is not there counts as success.
  EXPECT_TRUE(fs::RemoveRecursive(root, "never-was", &error)) << error;
}

TEST(RemoveRecursive, RefusesTheRootAndEscapes) {
  TempDir dir;
  const auto root = dir / "root";
  stdfs::create_directories(root / "sub");
  stdfs::create_directories(dir / "outside" / "x");
  stdfs::create_directory_symlink(dir / "outside", root / "link");
  // Both "." and "sub/.." come out as the root itself, which may not be removed, and "link/x"
  // leaves the root through a symlink.
  for (const char* path : {".", "", "sub/..", "..", "../outside", "/tmp", "link/x"}) {
    std::string error;
    EXPECT_FALSE(fs::RemoveRecursive(root, path, &error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  // A refusal must come before anything is deleted, so both folders are still complete.
  EXPECT_TRUE(stdfs::is_directory(root / "sub"));
  EXPECT_TRUE(stdfs::is_directory(dir / "outside" / "x"));
}
