#pragma once
// A download written straight to disk: the bytes go to a temporary file in
// the target's folder as they arrive, their MD5 is computed on the way, and
// only Commit puts the file in place (flush, rename over the target, flush
// the folder). Whether the digest is the one expected is the caller's check
// (md5() before Commit). Discard, a failed Commit or the
// destructor removes the temporary file, so an interrupted transfer leaves
// the old target untouched and no stray file behind.
//
// One thread at a time (the web request uses it from the main thread).
// Failures come back as false plus error(); nothing is logged here.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kelvo {

class DownloadFile {
 public:
  DownloadFile();
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  // Creates the temporary file beside `target`; the folder must exist.
  bool Open(const std::filesystem::path& target);
  bool Write(std::string_view bytes);
  // Puts the file in place.
  bool Commit();
  void Discard();

  bool isOpen() const { return fd_ >= 0; }
  std::uint64_t bytesWritten() const { return bytesWritten_; }
  // Lower-case hex MD5 of the bytes written so far (of all of them after Commit).
  std::string md5() const;
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& tempPath() const { return temp_; }
  const std::string& error() const { return error_; }

 private:
  bool Fail(std::string text);

  struct Digest;
  std::unique_ptr<Digest> digest_;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::uint64_t bytesWritten_ = 0;
  std::string finalMd5_;
  std::string error_;
};

}  // namespace kelvo
