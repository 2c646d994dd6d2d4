#include "engine/web/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/digest/digest.h"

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

bool DownloadFile::Fail(std::string text) {
  error_ = std::move(text);
  Discard();
  return false;
}

bool DownloadFile::Open(const std::filesystem::path& target) {
  Discard();
  error_.clear();
  finalMd5_.clear();
  bytesWritten_ = 0;
  target_ = target;
  if (target.empty() || !target.has_filename()) return Fail("cannot download to \"" + target.string() + "\": no file name");
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string pattern = (folder / ("." + target.filename().string() + ".part-XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Fail(Describe("cannot create the download file beside", target, errno));
  fd_ = fd;
  temp_ = pattern;
  // An existing target keeps its permission bits; a new one gets 0644.
  struct stat info {};
  const unsigned mode = (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ? (info.st_mode & 07777) : 0644;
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
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool DownloadFile::Commit(std::string_view expectedMd5) {
  if (fd_ < 0) return Fail("cannot finish the download for \"" + target_.string() + "\": the file is not open");
  const std::string actual = digest_->Peek();
  if (!expectedMd5.empty() && !digest::SameHex(actual, expectedMd5)) {
    return Fail("the download for \"" + target_.string() + "\" has MD5 " + actual + ", expected " +
                std::string(expectedMd5));
  }
  if (::fsync(fd_) != 0) return Fail(Describe("cannot flush the download for", target_, errno));
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return Fail(Describe("cannot close the download for", target_, errno));
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(Describe("cannot put the download in place at", target_, errno));
  temp_.clear();
  finalMd5_ = actual;
  SyncFolder(target_.has_parent_path() ? target_.parent_path() : std::filesystem::path("."));
  return true;
}

void DownloadFile::Discard() {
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
