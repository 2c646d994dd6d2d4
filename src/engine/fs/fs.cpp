#include "engine/fs/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace kelvo::fs {
namespace {

namespace stdfs = std::filesystem;

// Returns false so that bool functions can end with `return Fail(...)`. Functions returning an
// optional must call it as a statement and return nullopt themselves: a false returned from
// FreeSpace would become an optional holding 0.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Takes the error number as an argument so that it is read before the string building here can
// change errno.
std::string Describe(std::string_view what, const stdfs::path& path, int errorNumber) {
  std::string text(what);
  text += " \"" + path.string() + "\": " + std::strerror(errorNumber);
  return text;
}

// Closes a descriptor on every path out of a scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the result (close can report a failed write-back).
  int Close() {
    const int result = ::close(fd_);
    // Cleared even when close fails, so the destructor cannot close the same number again after
    // another open has reused it.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// write may accept only part of the data, so the loop drops what was taken and offers the rest: if
// 4 of 10 bytes are written, the next call gets 6. An interrupted call wrote nothing and is
// repeated. Empty input succeeds without a call.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// An explicit mode wins, then the bits of an existing regular file, then 0644. The mask strips the
// file type from st_mode, so 0100600 becomes 0600.
unsigned ModeForTarget(const stdfs::path& path, std::optional<unsigned> requested) {
  if (requested) return *requested;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  return 0644;
}

// The temporary sibling of a target: "." + name + ".tmp-" + six characters.
std::string TempPrefix(const stdfs::path& path) { return "." + path.filename().string() + ".tmp-"; }
constexpr std::size_t kTempSuffixLength = 6;

// Removes the temporary siblings of `path` that writers killed during a
// replace left behind. A writer holds a lock on its temporary file until the
// rename, so one that can be locked has no writer any more.
void SweepStaleTemps(const stdfs::path& folder, const stdfs::path& path) {
  const std::string prefix = TempPrefix(path);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return;
  DIR* listing = ::fdopendir(folderFd);
  if (listing == nullptr) {
    ::close(folderFd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() == prefix.size() + kTempSuffixLength && name.compare(0, prefix.size(), prefix) == 0) {
      stale.push_back(name);
    }
  }
  for (const std::string& name : stale) {
    FileDescriptor candidate(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (candidate.get() < 0 || ::fstat(candidate.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::flock(candidate.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(folderFd, name.c_str(), 0);
  }
  ::closedir(listing);
}

bool ReplaceFile(const stdfs::path& path, std::string_view bytes, std::optional<unsigned> mode, std::string* error) {
  if (path.empty() || !path.has_filename())
    return Fail(error, "cannot replace \"" + path.string() + "\": no file name");
  const stdfs::path folder = path.has_parent_path() ? path.parent_path() : stdfs::path(".");
  // A device, pipe or socket in the way is not ours to replace (the rename
  // would take it away). A symlink is replaced as a link, as rename does.
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode) &&
      !S_ISDIR(existing.st_mode)) {
    return Fail(error, "cannot replace \"" + path.string() + "\": not a regular file");
  }
  std::string temp = (folder / (TempPrefix(path) + "XXXXXX")).string();
  FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return Fail(error, Describe("cannot create a temporary file for", path, errno));
  // Held until the rename (the duplicate keeps the lock past the close), so
  // a sweep never takes a file that is still being written.
  ::flock(fd.get(), LOCK_EX);
  const FileDescriptor lockHolder(::dup(fd.get()));

  auto abandon = [&](std::string_view what) {
    const int cause = errno;
    if (fd.get() >= 0) fd.Close();
    ::unlink(temp.c_str());
    return Fail(error, Describe(what, path, cause));
  };
  if (::fchmod(fd.get(), ModeForTarget(path, mode)) != 0) return abandon("cannot set the mode of");
  DurableWritePoint("file write", path.native());
  if (!WriteAll(fd.get(), bytes)) return abandon("cannot write");
  if (::fsync(fd.get()) != 0) return abandon("cannot flush");
  if (fd.Close() != 0) return abandon("cannot close");
  DurableWritePoint("rename", path.native());
  if (::rename(temp.c_str(), path.c_str()) != 0) return abandon("cannot rename into");
  SyncFolder(folder);
  SweepStaleTemps(folder, path);
  return true;
}

// The components of a relative path with "." dropped and ".." folded, or
// nothing when the path is absolute or climbs above its start.
std::optional<stdfs::path> FoldRelative(const stdfs::path& path) {
  if (path.empty() || path.has_root_path()) return std::nullopt;
  if (path.native().find('\0') != std::string::npos) return std::nullopt;  // the system would cut the name there
  std::vector<stdfs::path> parts;
  for (const auto& part : path) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  stdfs::path folded;
  for (const auto& part : parts) folded /= part;
  return folded;
}

// The path with every symlink resolved, like realpath(3), except that a
// missing tail is kept (folded lexically), so a dangling link still resolves
// to where it points. Nothing on a link loop or an unreadable component.
std::optional<stdfs::path> Resolve(const stdfs::path& path) {
  std::error_code code;
  const stdfs::path absolute = stdfs::absolute(path, code);
  if (code) return std::nullopt;
  const stdfs::path relative = absolute.relative_path();
  // Components still to be walked. `current` holds the part already resolved, and a link puts its
  // target's components back at the front of this queue.
  std::deque<stdfs::path> pending(relative.begin(), relative.end());
  stdfs::path current = absolute.root_path();
  int linksFollowed = 0;
  bool missing = false;
  while (!pending.empty()) {
    const stdfs::path part = pending.front();
    pending.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Links before this point are already resolved, so ".." leaves the link's target, not the
      // folder holding the link. With /data/link pointing to /srv/x, "/data/link/.." becomes /srv.
      current = current.parent_path();
      continue;
    }
    const stdfs::path next = current / part;
    if (missing) {
      current = next;
      continue;
    }
    struct stat info {};
    if (::lstat(next.c_str(), &info) != 0) {
      // Only these two codes mean that the component is absent. Another error, such as denied
      // access, leaves its nature unknown, so no answer is given.
      if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
      missing = true;  // the rest does not exist yet
      current = next;
      continue;
    }
    if (!S_ISLNK(info.st_mode)) {
      current = next;
      continue;
    }
    // Bounds the walk: two links pointing at each other would otherwise refill the queue forever.
    // The 41st link ends it.
    if (++linksFollowed > 40) return std::nullopt;
    const stdfs::path target = stdfs::read_symlink(next, code);
    if (code) return std::nullopt;
    // A relative target continues from `current`, which is still the folder containing the link
    // because `next` was not assigned to it.
    if (target.is_absolute()) current = target.root_path();
    const stdfs::path rest = target.relative_path();
    pending.insert(pending.begin(), rest.begin(), rest.end());
  }
  return current;
}

// True also when both paths are equal. A `whole` shorter than `prefix` fails as soon as its
// components run out.
bool StartsWith(const stdfs::path& whole, const stdfs::path& prefix) {
  auto wholeIt = whole.begin();
  for (auto prefixIt = prefix.begin(); prefixIt != prefix.end(); ++prefixIt, ++wholeIt) {
    if (prefixIt->empty() && std::next(prefixIt) == prefix.end()) return true;  // trailing "/"
    if (wholeIt == whole.end() || *wholeIt != *prefixIt) return false;
  }
  return true;
}

// Deletes `name` inside the open folder `folderFd` without following links.
bool RemoveEntry(int folderFd, const std::string& name, const stdfs::path& shown, std::string* error) {
  struct stat info {};
  if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    return Fail(error, Describe("cannot inspect", shown, errno));
  }
  if (!S_ISDIR(info.st_mode)) {
    // ENOENT counts as success here and below: the entry is gone, whoever removed it.
    if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT) {
      return Fail(error, Describe("cannot delete", shown, errno));
    }
    return true;
  }
  // O_NOFOLLOW makes the open fail if the name has become a symlink since it was inspected,
  // instead of entering the link's target.
  const int childFd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (childFd < 0) return Fail(error, Describe("cannot open folder", shown, errno));
  // On success the stream owns childFd and closedir closes it; only the failure branch closes it
  // directly.
  DIR* folder = ::fdopendir(childFd);
  if (folder == nullptr) {
    const int cause = errno;
    ::close(childFd);
    return Fail(error, Describe("cannot list folder", shown, cause));
  }
  // Names are collected before anything is deleted, so the listing is not read while the folder
  // changes. They are copied because readdir may reuse its entry.
  std::vector<std::string> children;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string child = entry->d_name;
    if (child != "." && child != "..") children.push_back(child);
  }
  bool ok = true;
  for (const auto& child : children) {
    if (!RemoveEntry(childFd, child, shown / child, error)) {
      ok = false;
      break;
    }
  }
  ::closedir(folder);
  if (!ok) return false;
  if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    return Fail(error, Describe("cannot delete folder", shown, errno));
  }
  return true;
}

}  // namespace

bool AtomicReplace(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  return ReplaceFile(path, bytes, std::nullopt, error);
}

bool AtomicReplaceWithMode(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                           std::string* error) {
  return ReplaceFile(path, bytes, mode, error);
}

std::optional<std::filesystem::path> Confine(const std::filesystem::path& root, const std::filesystem::path& path) {
  const auto folded = FoldRelative(path);
  if (!folded) return std::nullopt;
  const auto canonicalRoot = Resolve(root);
  if (!canonicalRoot) return std::nullopt;
  // Joining an empty path would add a trailing slash, so the root is used as it is.
  const stdfs::path candidate = folded->empty() ? *canonicalRoot : *canonicalRoot / *folded;
  const auto resolved = Resolve(candidate);
  if (!resolved || !StartsWith(*resolved, *canonicalRoot)) return std::nullopt;
  // The unresolved form is returned, so a link at the end keeps its own name; `resolved` serves
  // only the check.
  return candidate;
}

bool IsInside(const std::filesystem::path& root, const std::filesystem::path& path) {
  const auto canonicalRoot = Resolve(root);
  const auto resolved = Resolve(path);
  return canonicalRoot && resolved && StartsWith(*resolved, *canonicalRoot);
}

std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& path, std::string* error) {
  // Test hook: a fixed answer, so a test of a whole program can run it
  // "short of space" without filling a disk.
  if (const char* fixed = std::getenv("KELVO_FREE_SPACE_BYTES"); fixed != nullptr && *fixed != '\0') {
    return static_cast<std::uint64_t>(std::strtoull(fixed, nullptr, 10));
  }
  std::error_code code;
  stdfs::path probe = stdfs::absolute(path.empty() ? stdfs::path(".") : path, code);
  if (code) {
    Fail(error, "cannot query free space of \"" + path.string() + "\": " + code.message());
    return std::nullopt;
  }
  while (!stdfs::exists(probe, code) && probe.has_relative_path()) probe = probe.parent_path();
  struct statvfs info {};
  if (::statvfs(probe.c_str(), &info) != 0) {
    Fail(error, Describe("cannot query free space of", probe, errno));
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

bool EnsureDirectory(const std::filesystem::path& path, std::string* error) {
  std::error_code code;
  if (stdfs::is_directory(path, code)) return true;
  stdfs::create_directories(path, code);
  if (code) return Fail(error, "cannot create folder \"" + path.string() + "\": " + code.message());
  // Looks at the disk again, because create_directories also returns false without an error when
  // the folder already existed.
  if (!stdfs::is_directory(path, code)) return Fail(error, "\"" + path.string() + "\" is not a folder");
  return true;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Fail(error, Describe("cannot open", path, errno));
    return std::nullopt;
  }
  std::ostringstream content;
  // An empty file sets failbit on `content`, which is not tested, so the result is an empty string
  // rather than nothing.
  content << in.rdbuf();
  if (in.bad()) {
    Fail(error, "cannot read \"" + path.string() + "\"");
    return std::nullopt;
  }
  return std::move(content).str();
}

bool RemoveRecursive(const std::filesystem::path& root, const std::filesystem::path& relative, std::string* error) {
  const auto folded = FoldRelative(relative);
  if (!folded) return Fail(error, "refused to delete \"" + relative.string() + "\": outside \"" + root.string() + "\"");
  // Folding first means that "." and "a/.." are both recognised as the root here.
  if (folded->empty()) return Fail(error, "refused to delete the root \"" + root.string() + "\"");
  // Only the parent is resolved: a symlink at the end is deleted as a link.
  const auto parent = Confine(root, folded->parent_path().empty() ? stdfs::path(".") : folded->parent_path());
  if (!parent) return Fail(error, "refused to delete \"" + relative.string() + "\": outside \"" + root.string() + "\"");
  const int parentFd = ::open(parent->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) {
    // Without a parent folder the entry cannot exist either, which counts as deleted.
    if (errno == ENOENT) return true;
    return Fail(error, Describe("cannot open folder", *parent, errno));
  }
  // The folded path has no "..", "." or trailing slash, so its filename is one real entry name
  // inside the parent.
  const bool ok = RemoveEntry(parentFd, folded->filename().string(), *parent / folded->filename(), error);
  ::close(parentFd);
  return ok;
}

// Makes renames durable. Some file systems refuse fsync on a folder; the
// data is already safe then, so that is not an error.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void DurableWritePoint(std::string_view kind, std::string_view detail) {
  struct Trial {
    long killAt = 0;
    bool trace = false;
    long count = 0;
    Trial() {
      if (const char* at = std::getenv("KELVO_KILL_AT_DURABLE_WRITE")) killAt = std::strtol(at, nullptr, 10);
      const char* trace_ = std::getenv("KELVO_TRACE_DURABLE_WRITES");
      trace = trace_ != nullptr && *trace_ != '\0' && *trace_ != '0';
    }
  };
  static Trial trial;
  if (trial.killAt <= 0 && !trial.trace) return;
  ++trial.count;
  if (trial.trace) {
    std::fprintf(stderr, "durable write %ld: %.*s %.*s\n", trial.count, static_cast<int>(kind.size()), kind.data(),
                 static_cast<int>(detail.size()), detail.data());
  }
  if (trial.count == trial.killAt) {
    std::fflush(nullptr);
    std::raise(SIGKILL);
  }
}

}  // namespace kelvo::fs
