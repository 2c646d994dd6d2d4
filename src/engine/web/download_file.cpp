/*
 * Streams bytes into a temporary file beside the target, digests them as they pass, and renames
 * the file over the target only at the end. A caller opens the file in plain or resumable form,
 * writes it in pieces, reads the MD5, and then commits or discards. The descriptor and the
 * temporary path are the state everything turns on: writing, restarting and committing need an
 * open descriptor, and a failure in any step closes it and either removes the temporary file or,
 * when resumable, leaves it.
 */
#include "engine/web/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/digest/digest.h"
#include "engine/fs/fs.h"

namespace kelvo {

namespace {

std::string Describe(std::string_view what, const std::filesystem::path& path, int errorNumber) {
  return std::string(what) + " \"" + path.string() + "\": " + std::strerror(errorNumber);
}

// Makes the rename durable; a file system that refuses fsync on a folder
// has the data safe already.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

struct DownloadFile::Digest {
  digest::Md5 md5;
  void Update(std::string_view bytes) { md5.Update(bytes); }
  // The digest so far, leaving the running digest as it is.
  std::string Peek() const { return md5.PeekHex(); }
};

DownloadFile::DownloadFile() = default;

DownloadFile::~DownloadFile() { Discard(); }

// Callers build the text, errno included, before this runs, because the close and unlink in
// Discard could change errno.
bool DownloadFile::Fail(std::string text) {
  error_ = std::move(text);
  Discard();
  return false;
}

std::filesystem::path DownloadFile::PartialPath(const std::filesystem::path& target) {
  // A short name, whatever the target's length: a name near the file
  // system's limit plus a suffix would not fit.
  const std::string name = target.filename().string();
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  // The name depends only on the target's file name, so a later run finds the same partial file.
  // Its length is fixed: 4 + 16 + 5 = 25 characters.
  return folder / (".dl-" + digest::Md5Hex(name).substr(0, 16) + ".part");
}

bool DownloadFile::OpenResumable(const std::filesystem::path& target) {
  Discard();
  error_.clear();
  finalMd5_.clear();
  bytesWritten_ = 0;
  resumeOffset_ = 0;
  resumable_ = true;
  target_ = target;
  if (target.empty() || !target.has_filename())
    return Fail("cannot download to \"" + target.string() + "\": no file name");
  temp_ = PartialPath(target);
  digest_ = std::make_unique<Digest>();
  // O_RDWR lets the kept bytes be read back for the digest, O_APPEND puts new bytes after them,
  // and O_NOFOLLOW refuses a symbolic link at this predictable name.
  const int fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(Describe("cannot open the partial download of", target, errno));
  fd_ = fd;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail(Describe("cannot read the partial download of", target, errno));
    if (got == 0) break;
    digest_->Update(std::string_view(buffer, static_cast<std::size_t>(got)));
    bytesWritten_ += static_cast<std::uint64_t>(got);
  }
  resumeOffset_ = bytesWritten_;
  return true;
}

bool DownloadFile::Restart() {
  if (fd_ < 0) return Fail("cannot restart the download for \"" + target_.string() + "\": the file is not open");
  // Append mode, set in OpenResumable, makes the next write land at offset 0 of the emptied file
  // without a seek.
  if (::ftruncate(fd_, 0) != 0) return Fail(Describe("cannot empty the partial download of", target_, errno));
  digest_ = std::make_unique<Digest>();
  bytesWritten_ = 0;
  resumeOffset_ = 0;
  return true;
}

bool DownloadFile::Open(const std::filesystem::path& target) {
  Discard();
  error_.clear();
  finalMd5_.clear();
  bytesWritten_ = 0;
  target_ = target;
  if (target.empty() || !target.has_filename())
    return Fail("cannot download to \"" + target.string() + "\": no file name");
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string pattern = (folder / ("." + target.filename().string() + ".part-XXXXXX")).string();
  // mkostemp overwrites the X's in the buffer with the name it created, so temp_ is taken from
  // pattern only afterwards. The file lies in the target's folder because rename cannot cross file
  // systems.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Fail(Describe("cannot create the download file beside", target, errno));
  fd_ = fd;
  temp_ = pattern;
  // An existing target keeps its permission bits; a new one gets 0644.
  struct stat info {};
  const unsigned mode = (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ? (info.st_mode & 07777) : 0644;
  // mkostemp creates the file for its owner only, and fchmod is not subject to the umask, so the
  // mode comes out exactly as chosen.
  if (::fchmod(fd_, mode) != 0) return Fail(Describe("cannot set the mode of the download file for", target, errno));
  try {
    digest_ = std::make_unique<Digest>();
  } catch (const std::exception&) {
    return Fail("cannot start the MD5 digest for \"" + target.string() + "\"");
  }
  return true;
}

bool DownloadFile::Write(std::string_view bytes) {
  if (fd_ < 0) return Fail("cannot write the download for \"" + target_.string() + "\": the file is not open");
  digest_->Update(bytes);
  bytesWritten_ += bytes.size();
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail(Describe("cannot write the download for", target_, errno));
    }
    // One write may take only part of the bytes; the rest goes round again.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool DownloadFile::Commit(bool syncFolder) {
  if (fd_ < 0) return Fail("cannot finish the download for \"" + target_.string() + "\": the file is not open");
  const std::string actual = digest_->Peek();
  kelvo::fs::DurableWritePoint("file write", target_.native());
  // Flushed before the rename, so that after a crash the target name does not lead to a file whose
  // data never reached the disk.
  if (::fsync(fd_) != 0) return Fail(Describe("cannot flush the download for", target_, errno));
  const int closed = ::close(fd_);
  // Cleared before the result is looked at, so that Discard, called by Fail, does not close the
  // same descriptor twice.
  fd_ = -1;
  if (closed != 0) return Fail(Describe("cannot close the download for", target_, errno));
  kelvo::fs::DurableWritePoint("rename", target_.native());
  if (::rename(temp_.c_str(), target_.c_str()) != 0)
    return Fail(Describe("cannot put the download in place at", target_, errno));
  temp_.clear();
  finalMd5_ = actual;
  if (syncFolder) SyncFolder(target_.has_parent_path() ? target_.parent_path() : std::filesystem::path("."));
  return true;
}

// Can run repeatedly: fd_ and temp_ are cleared as they are dealt with. A successful Commit leaves
// both empty, so the destructor does not touch the committed file.
void DownloadFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    if (!resumable_) ::unlink(temp_.c_str());
    temp_.clear();
  }
}

void DownloadFile::DiscardPartial() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

std::string DownloadFile::md5() const {
  if (!finalMd5_.empty()) return finalMd5_;
  return digest_ ? digest_->Peek() : std::string();
}

}  // namespace kelvo
