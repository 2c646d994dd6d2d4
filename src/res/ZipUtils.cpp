/*
 * Packs files into zip archives and unpacks archives from memory, a stream or a path, using
 * libzip. The three kinds of input become one zip source, and Decompress then opens it, compares
 * the stated sizes with the free space, creates the output folder and unpacks entry by entry. Each
 * file is written under a temporary name and renamed into place, so a target is never seen half
 * written, though files finished before a failure stay. Inside the unpacking code errors travel as
 * exceptions; callers get a return code. Packing goes through WriteArchive. The free space query
 * is state shared by the whole process and guarded by a mutex.
 */
#include "res/ZipUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <map>
#include <memory>
#include <mutex>

#include "base/Logger.h"
#include "engine/fs/fs.h"
#include "sdk/CrashReporter.h"

namespace stdfs = std::filesystem;

namespace {

// ---------------------------------------------------------------- free space

std::mutex freeSpaceMutex;
// Both users hold freeSpaceMutex while they touch the returned reference; the function itself
// takes no lock.
ZipUtils::FreeSpaceQuery& FreeSpaceQueryRef() {
  static ZipUtils::FreeSpaceQuery query;
  return query;
}

std::optional<std::uint64_t> AskFreeSpace(const stdfs::path& folder) {
  ZipUtils::FreeSpaceQuery query;
  {
    std::lock_guard lock(freeSpaceMutex);
    // The query is copied under the lock and called after it is released. A slow query then blocks
    // nobody, and one that sets another query does not deadlock.
    query = FreeSpaceQueryRef();
  }
  if (query) return query(folder);
  std::string error;
  auto free = kelvo::fs::FreeSpace(folder, &error);
  if (!free) Logger::Warning("ZipUtils: " + error);
  return free;
}

// ---------------------------------------------------------------- reading

// A zip source over a seekable std::istream, so an archive in a stream is
// read entry by entry instead of being loaded whole.
struct StreamSource {
  // Borrowed: the stream must outlive the archive opened over it.
  std::istream* in = nullptr;
  std::int64_t length = 0;
  // Holds the last failure until libzip asks for it with ZIP_SOURCE_ERROR.
  zip_error_t error{};
};

// libzip drives the stream through this one function. A negative result means failure.
zip_int64_t StreamCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<StreamSource*>(state);
  std::istream& in = *source->in;
  switch (command) {
    case ZIP_SOURCE_OPEN:
      // Flags left by an earlier read at the end would make the seek fail, so they are cleared
      // first.
      in.clear();
      in.seekg(0);
      return in ? 0 : -1;
    case ZIP_SOURCE_READ: {
      in.read(static_cast<char*>(data), static_cast<std::streamsize>(length));
      const auto got = in.gcount();
      if (in.bad()) {
        zip_error_set(&source->error, ZIP_ER_READ, EIO);
        return -1;
      }
      // A read that reaches the end sets the end and fail flags although its bytes are good. They
      // are cleared so that later seeks and tells work; a count of 0 tells libzip that the data is
      // over.
      in.clear();
      return got;
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = static_cast<zip_uint64_t>(source->length);
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
      // The state ends here. Once a source has been created over it, no other code may delete it.
      zip_error_fini(&source->error);
      delete source;
      return 0;
    case ZIP_SOURCE_SEEK: {
      // The helper turns a start, current or end based request into an absolute offset and refuses
      // one outside the stream. With 1000 bytes, 22 back from the end becomes 978.
      const zip_int64_t target =
          zip_source_seek_compute_offset(static_cast<zip_uint64_t>(in.tellg()),
                                         static_cast<zip_uint64_t>(source->length), data, length, &source->error);
      if (target < 0) return -1;
      in.clear();
      in.seekg(target);
      return in ? 0 : -1;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(in.tellg());
    case ZIP_SOURCE_SUPPORTS:
      // Seek and tell must be listed, since libzip finds the archive's directory near the end and
      // needs random access. The list ends with -1.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

struct ArchiveCloser {
  // Discarding releases the archive and its source without writing anything back.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

std::string ZipErrorText(zip_error_t* error) { return zip_error_strerror(error); }

// Opens an archive over `source` (taking it over), or nothing with `error`.
Archive OpenArchive(zip_source_t* source, std::string* error) {
  zip_error_t openError;
  zip_error_init(&openError);
  // ZIP_CHECKCONS asks for stricter consistency checks, so a contradictory archive is refused
  // before any file is written.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &openError);
  if (archive == nullptr) {
    *error = "not a readable zip archive: " + ZipErrorText(&openError);
    // libzip takes the source over only when opening succeeds. Freeing it here means that callers
    // never have to, whichever way it went; for a stream this also deletes the StreamSource.
    zip_source_free(source);
  }
  zip_error_fini(&openError);
  return Archive(archive);
}

// Unix packers keep the file mode in the upper 16 bits of the attributes: 0xA1FF0000 shifted right
// by 16 is octal 0120777, a symlink. Entries marked for another system, or without readable
// attributes, count as no symlink.
bool IsSymlinkEntry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return false;
  return S_ISLNK(attributes >> 16);
}

class UnpackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An output file under a temporary name beside its target; removed unless
// committed. Written through a large buffer: entries are read in small
// pieces, and a write call per piece would dominate the time.
class TempOutput {
 public:
  // A short temporary name: the target's own name may be near the file
  // system's limit already.
  TempOutput(stdfs::path target, zip_uint64_t index) : target_(std::move(target)) {
    // Entry 7 gets ".uz-7.part". The index keeps names apart within one archive, and using the
    // target's folder keeps the later rename within one directory.
    temp_ = target_.parent_path() / (".uz-" + std::to_string(index) + ".part");
    // A leftover from an interrupted run is truncated and reused, while a symlink under that name
    // makes the open fail instead of being followed.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) Throw("cannot create");
    buffer_.reserve(kBufferSize);
  }
  ~TempOutput() {
    if (fd_ >= 0) ::close(fd_);
    // Reached without a commit when an exception unwinds UnpackEntry; the partial file goes and
    // the target stays as it was.
    if (!committed_) ::unlink(temp_.c_str());
  }
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  void Write(const char* data, std::size_t length) {
    // With 262,000 bytes held, a piece of 200 would pass the 262,144 limit, so the buffer is
    // written out first. A piece no larger than the buffer therefore never makes it grow.
    if (buffer_.size() + length > kBufferSize) Flush();
    buffer_.append(data, length);
  }
  // Flushed before the rename: whatever records the archive as unpacked
  // afterwards must find every file's bytes on disk after a crash.
  void Commit() {
    Flush();
    kelvo::fs::DurableWritePoint("file write", target_.native());
    if (::fsync(fd_) != 0) Throw("cannot flush");
    // A write error can surface as late as the close, so it is checked before the rename. The
    // descriptor is given up even then: closing it a second time in the destructor could hit a
    // number already reused.
    if (::close(fd_) != 0) {
      fd_ = -1;
      Throw("cannot write");
    }
    fd_ = -1;
    kelvo::fs::DurableWritePoint("rename", target_.native());
    if (::rename(temp_.c_str(), target_.c_str()) != 0) Throw("cannot rename over");
    // Set only after the rename, since from here on the temporary name no longer exists and the
    // destructor has nothing to remove.
    committed_ = true;
  }

 private:
  static constexpr std::size_t kBufferSize = 256 * 1024;
  void Flush() {
    const char* data = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
      // A write may take only part of the data, so the loop moves on by what was accepted. An
      // interrupted call is repeated; any other result without progress is an error.
      const ssize_t written = ::write(fd_, data, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) Throw("cannot write");
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    buffer_.clear();
  }
  // Reads errno, so it must be called right after the failing system call, before anything else
  // can change it.
  [[noreturn]] void Throw(const char* what) const {
    throw UnpackError(std::string(what) + " \"" + target_.string() + "\": " + std::strerror(errno));
  }

  stdfs::path target_, temp_;
  // -1 means that no descriptor is open, which is what the destructor tests.
  int fd_ = -1;
  bool committed_ = false;
  std::string buffer_;
};

// Streams one entry to its target and holds it to its stated size. The free space check trusts
// those sizes, so an entry must not write more than it declared.
void UnpackEntry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const stdfs::path& target) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (file == nullptr) {
    throw UnpackError("cannot read entry \"" + std::string(stat.name) + "\": " + zip_strerror(archive));
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, zip_fclose);
  TempOutput output(target, index);
  char buffer[ZipUtils::UnpackBufferSize];
  zip_uint64_t total = 0;
  for (;;) {
    // The loop goes on until a read returns 0, because libzip compares the checksum at the end of
    // the data; a mismatch arrives as a negative result.
    const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
    if (got < 0) throw UnpackError("entry \"" + std::string(stat.name) + "\" is damaged: " + zip_file_strerror(file));
    if (got == 0) break;
    total += static_cast<zip_uint64_t>(got);
    // Tested before the piece is written. An entry stated as 100 bytes fails on the piece that
    // brings the total to 101 or more, and its target is left untouched.
    if (total > stat.size) throw UnpackError("entry \"" + std::string(stat.name) + "\" is longer than it says");
    output.Write(buffer, static_cast<std::size_t>(got));
  }
  if (total != stat.size) throw UnpackError("entry \"" + std::string(stat.name) + "\" is shorter than it says");
  output.Commit();
}

// Sum of the entries' sizes as the archive states them (saturating).
std::uint64_t StatedTotalSize(zip_t* archive, zip_int64_t count) {
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) continue;
    // The test is done by subtraction because the sum itself could wrap to a small number and pass
    // the space check. Once at the maximum, the total stays there.
    total = stat.size > UINT64_MAX - total ? UINT64_MAX : total + stat.size;
  }
  return total;
}

bool HasRoomFor(std::uint64_t total, const stdfs::path& output) {
  const auto free = AskFreeSpace(output);
  if (!free) {
    Logger::Warning("ZipUtils: free space unknown, unpacking without the check");
    return true;
  }
  // This test must come first: the values are unsigned, and the subtraction below would wrap to a
  // huge number. With 100 bytes free above MinFreeSpace, a total of 100 fits and 101 does not.
  if (*free < ZipUtils::MinFreeSpace) return false;
  return total <= *free - ZipUtils::MinFreeSpace;
}

// The folders of one archive's entries, each confined to the output (and
// created) once. A verified folder stays inside: unpacking never creates a
// symlink. A file's own name needs no resolving, since the rename that puts
// it in place replaces a symlink there rather than following it.
class OutputFolders {
 public:
  explicit OutputFolders(stdfs::path output) : output_(std::move(output)) {}

  // Flushes every folder an entry went into, so the renames last.
  void SyncTouched() const {
    // Makes sense only after the last rename, as it is the folder that records the new names.
    for (const auto& [relative, folder] : verified_) kelvo::fs::SyncFolder(folder);
  }

  // The target of an entry name ("/" separators), or nothing when the name
  // is absolute or climbs out of the output.
  std::optional<stdfs::path> Target(const std::string& name, bool isFolder) {
    // Normalizing resolves ".." within the name: "a/../b" becomes "b" and is accepted, while
    // "a/../../b" becomes "../b" and is refused.
    const stdfs::path relative = stdfs::path(name).lexically_normal();
    if (relative.has_root_path() || (!relative.empty() && *relative.begin() == "..")) return std::nullopt;
    const stdfs::path folder = isFolder ? relative : relative.parent_path();
    auto found = verified_.find(folder);
    if (found == verified_.end()) {
      // A file at the top has an empty parent, so the output folder itself is checked as ".".
      auto confined = kelvo::fs::Confine(output_, folder.empty() ? stdfs::path(".") : folder);
      if (!confined) return std::nullopt;
      std::string error;
      // A folder that cannot be created is thrown with its cause; an empty result is kept for
      // names that are refused.
      if (!kelvo::fs::EnsureDirectory(*confined, &error)) throw UnpackError(error);
      found = verified_.emplace(folder, std::move(*confined)).first;
    }
    return isFolder ? found->second : found->second / relative.filename();
  }

 private:
  stdfs::path output_;
  // Maps the normalized relative folder to its confined full path. Only folders that passed the
  // check and exist are entered.
  std::map<stdfs::path, stdfs::path> verified_;
};

// Every entry, or only the one named `onlyEntry` (an archive from another
// packer may carry more than the file asked for).
void UnpackAll(zip_t* archive, const stdfs::path& output, const std::string& onlyEntry) {
  OutputFolders folders(output);
  // Without a wanted name there is nothing to miss, so the search counts as successful from the
  // start.
  bool found = onlyEntry.empty();
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  // Entries are put in place one after another: if entry 5 fails, files from entries 0 to 4 remain
  // in the output.
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    if (zip_stat_index(archive, index, 0, &stat) != 0) {
      throw UnpackError("entry " + std::to_string(i) + ": " + zip_strerror(archive));
    }
    std::string name = stat.name;
    // Done before the name is judged, so "..\x" is seen as "../x" and refused. A wanted entry name
    // must accordingly be given with "/".
    std::replace(name.begin(), name.end(), '\\', '/');
    // Checked ahead of the filter below, so a symlink entry fails the whole call even when another
    // entry was asked for. Together with this, the folder cache of OutputFolders stays valid.
    if (IsSymlinkEntry(archive, index)) throw UnpackError("entry \"" + name + "\" is a symlink");
    const stdfs::path last = stdfs::path(name).lexically_normal().filename();
    // "a/", "a/." and "." name folders, not files.
    const bool isFolder = name.empty() || name.back() == '/' || last.empty() || last == ".";
    if (!onlyEntry.empty()) {
      // The wanted name is compared exactly as spelled, without normalizing: "./a.txt" does not
      // match "a.txt".
      if (isFolder || name != onlyEntry) continue;
      found = true;
    }
    const auto target = folders.Target(name, isFolder);
    if (!target) throw UnpackError("entry \"" + name + "\" lies outside the output folder");
    if (!isFolder) UnpackEntry(archive, index, stat, *target);
  }
  folders.SyncTouched();
  if (!found) throw UnpackError("the archive holds no entry \"" + onlyEntry + "\"");
}

// Reports the failure to the crash reporter and the log and returns FileError, so callers can
// return its result directly. Lack of space does not pass through here and has its own code.
DecompressReturnCode Fail(const std::string& outputDirPath, const std::string& cause) {
  CrashReporter::ReportException("ZipError", "outputDirPath = " + outputDirPath, cause);
  Logger::Error("ZipUtils: unpacking into " + outputDirPath + " failed: " + cause);
  return DecompressReturnCode::FileError;
}

// Takes the source over on every path: OpenArchive frees it on failure, and the archive owns it
// afterwards.
DecompressReturnCode Decompress(zip_source_t* source, const std::string& outputDirPath,
                                const std::string& onlyEntry = {}) {
  std::string error;
  Archive archive = OpenArchive(source, &error);
  if (!archive) return Fail(outputDirPath, error);
  // The sum covers the whole archive even if only one entry is wanted. It is compared before the
  // output folder is created, so a free space query may be given a folder that does not exist yet.
  const std::uint64_t total = StatedTotalSize(archive.get(), zip_get_num_entries(archive.get(), 0));
  if (!HasRoomFor(total, outputDirPath)) {
    Logger::Error("ZipUtils: not enough free space to unpack " + std::to_string(total) + " bytes into " +
                  outputDirPath);
    return DecompressReturnCode::SpaceNotEnough;
  }
  if (!kelvo::fs::EnsureDirectory(outputDirPath, &error)) return Fail(outputDirPath, error);
  // Exceptions from the unpacking stop here, including those of the standard library, and become a
  // return code.
  try {
    UnpackAll(archive.get(), outputDirPath, onlyEntry);
  } catch (const std::exception& failure) {
    return Fail(outputDirPath, failure.what());
  }
  return DecompressReturnCode::OK;
}

// ---------------------------------------------------------------- packing

std::vector<stdfs::path> FilesDirectlyInside(const stdfs::path& folder) {
  // Does not descend into subfolders. The iteration order is unspecified, so the result is sorted
  // to give the same order on each run; an unreadable folder throws.
  std::vector<stdfs::path> files;
  for (const auto& item : stdfs::directory_iterator(folder)) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // An empty search text matches at every position, and the loop would not end.
  if (from.empty()) return;
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// "map.lua" becomes "map.zip" and "README" becomes "README.zip". A name such as ".profile" has no
// extension by the path rules and becomes ".profile.zip".
std::string ArchiveNameFor(const stdfs::path& file) {
  std::string name = file.filename().string();
  const std::string extension = file.extension().string();
  if (extension.empty()) return name + ".zip";
  ReplaceAll(name, extension, ".zip");
  return name;
}

// The error is taken by reference on purpose: callers pass a call that fills it as the first
// argument, and the text is read only after that call has returned.
void ThrowIfFailed(bool ok, const std::string& error) {
  if (!ok) throw std::runtime_error(error);
}

}  // namespace

// ---------------------------------------------------------------- public

bool ZipUtils::IsSkipped(std::string_view path) {
  // The text may stand anywhere in the path, so files below a folder named "x.meta" are skipped as
  // well.
  return path.find(".meta") != std::string_view::npos || path.find(".DS_Store") != std::string_view::npos;
}

void ZipUtils::SetFreeSpaceQuery(FreeSpaceQuery query) {
  std::lock_guard lock(freeSpaceMutex);
  FreeSpaceQueryRef() = std::move(query);
}

std::optional<std::uint64_t> ZipUtils::QueryFreeSpace(const std::filesystem::path& folder) {
  return AskFreeSpace(folder);
}

// An empty query makes AskFreeSpace go back to the file system.
void ZipUtils::ResetFreeSpaceQuery() { SetFreeSpaceQuery(nullptr); }

// Builds the archive in two phases: the loop only registers the entries, and zip_close reads the
// sources, compresses and writes. Entry bytes and files must therefore stay unchanged until the
// close has returned.
bool ZipUtils::WriteArchive(const stdfs::path& outFile, const std::vector<Entry>& entries, std::time_t mtime,
                            std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  int openError = 0;
  zip_t* archive = zip_open(outFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
  if (archive == nullptr) {
    zip_error_t details;
    zip_error_init_with_code(&details, openError);
    const std::string why = "cannot create \"" + outFile.string() + "\": " + zip_error_strerror(&details);
    zip_error_fini(&details);
    return fail(why);
  }
  for (const Entry& entry : entries) {
    // Bytes win over a file when both are given, and an entry with neither becomes an empty file.
    // The buffer is passed without giving up ownership, so libzip reads the entry's own memory.
    zip_source_t* source = entry.bytes.empty() && !entry.file.empty()
                               ? zip_source_file(archive, entry.file.c_str(), 0, -1)
                               : zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    if (source == nullptr) {
      const std::string why = "cannot read \"" + entry.file.string() + "\": " + zip_strerror(archive);
      zip_discard(archive);
      return fail(why);
    }
    // A name that is already in the archive is refused, because overwriting is not requested;
    // duplicate names fail the whole call.
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // A source that was not added still belongs to this function. After a successful add it
      // belongs to the archive, and the later failure paths only discard that.
      zip_source_free(source);
      const std::string why = "cannot add \"" + entry.name + "\": " + zip_strerror(archive);
      zip_discard(archive);
      return fail(why);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    // Fixed attributes, not the packing machine's file modes, so the bytes
    // depend on the content alone.
    if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, CompressionLevel) != 0 ||
        zip_file_set_mtime(archive, at, mtime, 0) != 0 ||
        zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, (S_IFREG | 0644u) << 16) != 0) {
      const std::string why = "cannot set up \"" + entry.name + "\": " + zip_strerror(archive);
      zip_discard(archive);
      return fail(why);
    }
  }
  if (zip_close(archive) != 0) {
    const std::string why = "cannot write \"" + outFile.string() + "\": " + zip_strerror(archive);
    // A failed close leaves the archive open, so it has to be discarded. The output file is then
    // removed, and an error in doing so is ignored to keep the first cause.
    zip_discard(archive);
    std::error_code ignored;
    stdfs::remove(outFile, ignored);
    return fail(why);
  }
  // libzip writes no file for an archive without entries; the callers ask for one.
  if (entries.empty() && !stdfs::exists(outFile)) {
    // The elements not listed are zero by the rules of the language. The size is passed explicitly
    // because a view built from the pointer alone would end at the first zero.
    static constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};
    return kelvo::fs::AtomicReplace(outFile, std::string_view(kEmptyArchive, sizeof kEmptyArchive), error);
  }
  return true;
}

// Writes one archive per file into outDic. The first failure ends the run and is logged; archives
// finished before it stay.
void ZipUtils::CompressFileGZipToMultiFile(const std::string& inDic, const std::string& outDic) {
  try {
    std::string error;
    ThrowIfFailed(kelvo::fs::EnsureDirectory(outDic, &error), error);
    // A path that is not a folder is treated as a single file; if it does not exist, the loop
    // below reports it.
    const std::vector<stdfs::path> files =
        stdfs::is_directory(inDic) ? FilesDirectlyInside(inDic) : std::vector<stdfs::path>{inDic};
    // Taken once, so all archives of a run carry the same time.
    const std::time_t now = std::time(nullptr);
    for (const stdfs::path& file : files) {
      if (IsSkipped(file.string())) continue;
      if (!stdfs::is_regular_file(file)) throw std::runtime_error("no file \"" + file.string() + "\"");
      const Entry entry{file.filename().string(), file, {}};
      ThrowIfFailed(WriteArchive(stdfs::path(outDic) / ArchiveNameFor(file), {entry}, now, &error), error);
    }
  } catch (const std::exception& failure) {
    Logger::Error(std::string("Exception during processing ") + failure.what());
  }
}

// Lists the files of the folder and packs them with the folder as prefix, so the names in the
// archive are relative to it.
void ZipUtils::CompressFileGZip(const std::string& inDic, const std::string& outFile) {
  std::vector<std::string> names;
  try {
    for (const auto& file : FilesDirectlyInside(inDic)) names.push_back(file.string());
  } catch (const std::exception& failure) {
    Logger::Error(std::string("Exception during processing ") + failure.what());
    return;
  }
  CompressFileGZip(inDic, names, outFile);
}

void ZipUtils::CompressFileGZip(const std::string& prefix, const std::vector<std::string>& filenames,
                                const std::string& outFile) {
  std::vector<Entry> entries;
  for (const std::string& path : filenames) {
    if (IsSkipped(path)) continue;
    std::string name = path;
    // With the prefix "res", "res/a.txt" becomes "/a.txt" here and "a.txt" after the leading
    // separators are cut.
    ReplaceAll(name, prefix, "");
    // A prefix without its trailing separator would leave absolute names,
    // which unpacking refuses.
    name.erase(0, name.find_first_not_of("/\\"));
    entries.push_back(Entry{name, path, {}});
  }
  std::string error;
  if (!WriteArchive(outFile, entries, std::time(nullptr), &error)) {
    Logger::Error("Exception during processing " + error);
  }
}

void ZipUtils::CompressSingleFileGZip(const std::string& prefix, const std::string& inFile,
                                      const std::string& outFile) {
  CompressFileGZip(prefix, std::vector<std::string>{inFile}, outFile);
}

DecompressReturnCode ZipUtils::DecompressFileGZipBytes(std::string_view buffer, const std::string& outputDirpath) {
  // libzip would read no bytes as an archive without entries.
  if (buffer.empty()) return Fail(outputDirpath, "the archive is empty (0 bytes)");
  zip_error_t error;
  zip_error_init(&error);
  // The bytes are not copied. That is enough, because the archive is opened, unpacked and closed
  // before this function returns.
  zip_source_t* source = zip_source_buffer_create(buffer.data(), buffer.size(), 0, &error);
  if (source == nullptr) {
    const std::string why = ZipErrorText(&error);
    zip_error_fini(&error);
    return Fail(outputDirpath, why);
  }
  zip_error_fini(&error);
  return Decompress(source, outputDirpath);
}

DecompressReturnCode ZipUtils::DecompressFileGZip(std::istream& input, const std::string& outputDirPath) {
  auto* state = new StreamSource;
  state->in = &input;
  input.clear();
  // The length is found by seeking to the end, so the stream must be seekable. Reading starts from
  // the beginning whatever the position was, and the caller's position is not restored.
  input.seekg(0, std::ios::end);
  state->length = static_cast<std::int64_t>(input.tellg());
  input.seekg(0);
  zip_error_init(&state->error);
  if (!input || state->length <= 0) {
    delete state;
    return Fail(outputDirPath, input ? "the archive is empty (0 bytes)" : "the input stream cannot be read");
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(StreamCallback, state, &error);
  if (source == nullptr) {
    const std::string why = ZipErrorText(&error);
    zip_error_fini(&error);
    // Without a source nothing will send ZIP_SOURCE_FREE, so the state is deleted by hand here, as
    // in the check above.
    delete state;
    return Fail(outputDirPath, why);
  }
  zip_error_fini(&error);
  return Decompress(source, outputDirPath);
}

DecompressReturnCode ZipUtils::DecompressFileGZip(const std::string& inputPath, const std::string& outputDirPath) {
  return DecompressEntryGZip(inputPath, outputDirPath, "");
}

DecompressReturnCode ZipUtils::DecompressEntryGZip(const std::string& inputPath, const std::string& outputDirPath,
                                                   const std::string& entryName) {
  std::error_code sizeError;
  // The error_code forms do not throw. A missing file is not a regular one and falls through, so
  // that opening it reports the cause.
  if (stdfs::is_regular_file(inputPath, sizeError) && stdfs::file_size(inputPath, sizeError) == 0) {
    return Fail(outputDirPath, "the archive \"" + inputPath + "\" is empty (0 bytes)");
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_file_create(inputPath.c_str(), 0, -1, &error);
  if (source == nullptr) {
    const std::string why = "cannot open \"" + inputPath + "\": " + ZipErrorText(&error);
    zip_error_fini(&error);
    return Fail(outputDirPath, why);
  }
  zip_error_fini(&error);
  return Decompress(source, outputDirPath, entryName);
}

// Unpacks the archives of a folder in sorted order into one output, so a later archive replaces
// equal names of an earlier one. A folder without archives is a success.
DecompressReturnCode ZipUtils::DecompressFileByDirGZip(const std::string& inputDir, const std::string& outputDirPath) {
  std::vector<stdfs::path> archives;
  try {
    for (const auto& file : FilesDirectlyInside(inputDir)) {
      // The comparison is case-sensitive: "a.ZIP" is passed over.
      if (file.extension() == ".zip") archives.push_back(file);
    }
  } catch (const std::exception& failure) {
    return Fail(outputDirPath, failure.what());
  }
  for (const auto& archive : archives) {
    const DecompressReturnCode code = DecompressFileGZip(archive.string(), outputDirPath);
    // The first failure ends the run with its code, and what earlier archives unpacked stays in
    // place.
    if (code != DecompressReturnCode::OK) return code;
  }
  return DecompressReturnCode::OK;
}
