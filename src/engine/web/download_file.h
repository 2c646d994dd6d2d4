#pragma once
// A download written straight to disk: the bytes go to a temporary file in
// the target's folder as they arrive, their MD5 is computed on the way, and
// only Commit puts the file in place (flush, rename over the target, flush
// the folder). Whether the digest is the one expected is the caller's check
// (md5() before Commit). Discard, a failed Commit or the
// destructor removes the temporary file, so an interrupted transfer leaves
// the old target untouched and no stray file behind.
//
// A resumable download (OpenResumable) keeps its bytes under a short fixed
// name beside the target instead: a transfer cut off by an error, a retry or
// a kill leaves them there, and the next attempt continues after them (the
// web request asks for the rest with an HTTP range). The digest always runs
// over the whole file. Only a digest mismatch or Restart drops those bytes.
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
  // Opens (or creates) the resumable partial file of `target`; the bytes
  // already in it are digested and counted (resumeOffset).
  bool OpenResumable(const std::filesystem::path& target);
  // Empties the file: the server sent the whole body again.
  bool Restart();
  // Bytes that were already there when the file was opened.
  std::uint64_t resumeOffset() const { return resumeOffset_; }
  bool resumable() const { return resumable_; }
  // The short fixed name of the partial file of `target`.
  static std::filesystem::path PartialPath(const std::filesystem::path& target);
  bool Write(std::string_view bytes);
  // Puts the file in place. With `syncFolder` false the folder is not
  // flushed after the rename: the caller flushes it (fs::SyncFolder) before
  // anything durable names the file.
  bool Commit(bool syncFolder = true);
  // Closes the file; removes it unless it is resumable.
  void Discard();
  // Closes and removes the file, resumable or not.
  void DiscardPartial();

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
  std::uint64_t resumeOffset_ = 0;
  bool resumable_ = false;
  std::string finalMd5_;
  std::string error_;
};

}  // namespace kelvo
