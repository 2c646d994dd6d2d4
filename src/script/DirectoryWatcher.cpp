/*
 * Turns inotify notices into a list of changed file paths. Create opens a descriptor and adds one
 * watch per folder, because an inotify watch covers only what lies directly in its folder. Poll
 * drains the descriptor, passes the notices to Impl::Handle and returns the paths that Report
 * gathered. The `folders` map leads from the watch descriptor in a notice back to a path, so a
 * folder missing there has its notices dropped. A notice about a new folder leads back into Watch,
 * so the watched tree can grow in the middle of a Poll.
 */
#include "script/DirectoryWatcher.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "engine/log/log.h"

namespace LuaFramework {

namespace stdfs = std::filesystem;

namespace {

// What changes a file's contents or last-write time, a file moved in (how
// editors save), and folders made or moved in (to watch them as well).
constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO | IN_CREATE;
// IN_DELETE_SELF is about the watched folder, not a file in it, so it stays out of kFileEvents.
// IN_ONLYDIR makes adding a watch fail when the path is not a folder.
constexpr std::uint32_t kWatchMask = kFileEvents | IN_DELETE_SELF | IN_ONLYDIR;

}  // namespace

struct DirectoryWatcher::Impl {
  int fd = -1;
  std::string pattern;
  std::vector<char> buffer;
  std::map<int, std::string> folders;  // watch descriptor -> folder path
  std::vector<std::string> changed;
  std::set<std::string> seen;

  ~Impl() {
    if (fd >= 0) close(fd);
  }

  bool Matches(const std::string& name) const { return fnmatch(pattern.c_str(), name.c_str(), 0) == 0; }

  // The set decides whether a path is new and the vector keeps the order, so a save that raises
  // both IN_MODIFY and IN_CLOSE_WRITE gives one path.
  void Report(const std::string& path) {
    if (seen.insert(path).second) changed.push_back(path);
  }

  // Watches `folder` and every folder below it; with `reportFiles`, the
  // matching files found there count as changed (they were made before
  // the watch could see them).
  bool Watch(const std::string& folder, bool reportFiles, std::string* error) {
    // The watch comes before the walk: a file made in between then shows up in a notice, in the
    // walk or in both, and `seen` drops the double.
    if (!AddOne(folder, error)) return false;
    std::error_code failure;
    for (stdfs::recursive_directory_iterator it(folder, stdfs::directory_options::skip_permission_denied, failure), end;
         !failure && it != end; it.increment(failure)) {
      if (it->is_directory(failure)) {
        std::string ignored;
        // Only a failure on the top folder fails the call; a sub-folder that cannot be watched
        // costs a warning and the walk goes on.
        if (!AddOne(it->path().string(), &ignored)) kelvo::Log::Warning("DirectoryWatcher: " + ignored);
      } else if (reportFiles && Matches(it->path().filename().string())) {
        Report(it->path().string());
      }
    }
    return true;
  }

  bool AddOne(const std::string& folder, std::string* error) {
    const int wd = inotify_add_watch(fd, folder.c_str(), kWatchMask);
    if (wd < 0) {
      *error = "cannot watch " + folder + ": " + std::strerror(errno);
      return false;
    }
    // The kernel returns the same descriptor for a folder it already watches, so a second add
    // replaces the path here instead of making a second entry.
    folders[wd] = folder;
    return true;
  }

  // `name`: the file or folder name the notice is about ("" for the
  // watched folder itself).
  void Handle(const inotify_event& event, const std::string& name) {
    // An overflow notice belongs to no watch (its descriptor is -1), so it is handled before any
    // lookup by descriptor.
    if (event.mask & IN_Q_OVERFLOW) {
      kelvo::Log::Warning("DirectoryWatcher: too many changes at once, some were not reported");
      return;
    }
    // A deleted folder raises both notices; the second erase finds nothing and does no harm.
    if (event.mask & (IN_IGNORED | IN_DELETE_SELF)) {
      folders.erase(event.wd);
      return;
    }
    const auto folder = folders.find(event.wd);
    if (folder == folders.end() || name.empty()) return;
    const std::string path = folder->second + "/" + name;
    if (event.mask & IN_ISDIR) {
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
        std::string reason;
        // Files may have been put into the new folder before this watch existed, so they are
        // reported from the walk.
        if (!Watch(path, true, &reason)) kelvo::Log::Warning("DirectoryWatcher: " + reason);
      }
      return;
    }
    if ((event.mask & kFileEvents) && Matches(name)) Report(path);
  }
};

std::unique_ptr<DirectoryWatcher> DirectoryWatcher::Create(const std::string& folder, const std::string& pattern,
                                                           std::size_t bufferSize) {
  std::error_code failure;
  if (!stdfs::is_directory(folder, failure)) {
    kelvo::Log::Error("DirectoryWatcher: " + folder + " is not a folder");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  // Without IN_NONBLOCK the read in Poll would wait for the next change and halt the caller.
  impl->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl->fd < 0) {
    kelvo::Log::Error(std::string("DirectoryWatcher: no change notices: ") + std::strerror(errno));
    return nullptr;
  }
  impl->pattern = pattern;
  // One notice needs room for its header and the longest file name.
  impl->buffer.resize(std::max(bufferSize, sizeof(inotify_event) + NAME_MAX + 1));
  std::string error;
  // Files that are there at the start are the baseline and are not reported.
  if (!impl->Watch(folder, false, &error)) {
    kelvo::Log::Error("DirectoryWatcher: " + error);
    return nullptr;
  }
  return std::unique_ptr<DirectoryWatcher>(new DirectoryWatcher(folder, std::move(impl)));
}

DirectoryWatcher::DirectoryWatcher(std::string folder, std::unique_ptr<Impl> impl)
    : folder_(std::move(folder)), impl_(std::move(impl)) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
DirectoryWatcher::~DirectoryWatcher() = default;

std::vector<std::string> DirectoryWatcher::Poll() {
  for (;;) {
    const ssize_t size = read(impl_->fd, impl_->buffer.data(), impl_->buffer.size());
    if (size <= 0) {
      // An interrupted read is tried again; EAGAIN only means that the queue is empty, the usual
      // end of the loop.
      if (size < 0 && errno == EINTR) continue;
      if (size < 0 && errno != EAGAIN) kelvo::Log::Error(std::string("DirectoryWatcher: ") + std::strerror(errno));
      break;
    }
    // One read can bring several notices of different sizes: with a 16-byte header and a name
    // field of 16 bytes, the next one starts 32 bytes on.
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= size;) {
      inotify_event event;
      std::memcpy(&event, impl_->buffer.data() + offset, sizeof(event));
      const char* name = impl_->buffer.data() + offset + sizeof(inotify_event);
      // The name is padded with zeros up to event.len.
      const std::string text = event.len > 0 ? std::string(name, strnlen(name, event.len)) : std::string();
      impl_->Handle(event, text);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  std::vector<std::string> changed = std::move(impl_->changed);
  // A moved-from vector has no promised contents, so it is emptied before the next round.
  impl_->changed.clear();
  impl_->seen.clear();
  return changed;
}

}  // namespace LuaFramework
