#pragma once
// File-system helpers shared by everything that writes app data.
// * AtomicReplace: a crash or a full disk leaves the old file or the new one,
//   never a torn one.
// * Confine: maps a relative path from outside input (scripts, archives,
//   servers) into a root, refusing anything that could land outside it.
// * FreeSpace: bytes available to this user on the file system of a path.
// Failures come back as a false/empty result plus a text in `error` when the
// caller passes one; these helpers write no log lines themselves.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::fs {

// Writes `bytes` to a temporary file in the target's folder, flushes it to
// disk, renames it over `path` and flushes the folder. An existing target
// keeps its permission bits; a new one gets 0644. The folder must exist.
bool AtomicReplace(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);
// The same with explicit permission bits for the new file (e.g. 0600).
bool AtomicReplaceWithMode(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                           std::string* error = nullptr);

// `root` joined with the relative `path`, or nothing when `path` is empty,
// absolute, climbs out of `root` with "..", or resolves (through a symlink on
// the way or at its end) to a place outside `root`. Components are compared,
// not text prefixes, so "/data-other" is not inside "/data". The result
// starts with the canonical form of `root`; "." and inner ".." are folded.
std::optional<std::filesystem::path> Confine(const std::filesystem::path& root, const std::filesystem::path& path);

// Whether `path` lies inside `root` (or is it), comparing components of both
// after resolving symlinks as far as the paths exist.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& path);

// Bytes available to an unprivileged user on the file system holding `path`,
// asked of the nearest folder of `path` that exists. Nothing when the query
// fails; `error` then says why. Test hook: the environment variable
// KELVO_FREE_SPACE_BYTES=N makes every answer N.
std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& path, std::string* error = nullptr);

// Creates the folder and its parents when missing. False when something else
// is in the way or creation fails.
bool EnsureDirectory(const std::filesystem::path& path, std::string* error = nullptr);

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string* error = nullptr);

// Deletes `relative` (a file, a symlink or a whole folder) below `root`. The
// path is confined to `root` first; `root` itself is never deleted, and
// symlinks are removed as links, never followed. A path that does not exist
// counts as success.
bool RemoveRecursive(const std::filesystem::path& root, const std::filesystem::path& relative,
                     std::string* error = nullptr);

// Flushes a folder so the renames and removals in it survive a crash. Some
// file systems refuse fsync on a folder; the data is safe then anyway.
void SyncFolder(const std::filesystem::path& folder);

// Marks one durable write (kind: "file write", "rename", "preference write",
// "remove") just before it happens. Kill trials use it: with the
// environment variable KELVO_KILL_AT_DURABLE_WRITE=N the process stops
// itself with SIGKILL at the Nth mark, and KELVO_TRACE_DURABLE_WRITES=1
// writes one line per mark to standard error ("durable write N: kind
// detail"). Without either variable a mark costs one branch.
void DurableWritePoint(std::string_view kind, std::string_view detail = {});

}  // namespace kelvo::fs
