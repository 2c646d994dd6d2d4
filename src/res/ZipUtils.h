#pragma once
// Packing files into zip archives and unpacking archives into a folder, over
// libzip. All operations are class-wide and synchronous; main thread or any
// single thread at a time (the free-space query is the only shared state).
//
// Unpacking is safe against hostile archives: a name that is absolute or
// climbs out of the output folder, and a symlink entry, stop the unpacking
// as a file error; each entry is written to a temporary file beside its
// target, flushed, and renamed over it only after a clean read (CRC
// checked), so a broken entry never leaves a torn file; the folders touched
// are flushed before the call returns. An archive whose entries would not
// leave 100 MiB free on the output's file system is refused before anything
// is written. Entries written before a failure stay in place.
//
// Packing deflates at level 9 and skips every file whose path contains
// ".meta" or ".DS_Store"; its failures are logged, never thrown.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The result of every unpacking.
enum class DecompressReturnCode : int { OK = 0, SpaceNotEnough = 1, FileError = 2 };

class ZipUtils {
 public:
  // Free storage that unpacking always leaves (bytes).
  static constexpr std::uint64_t MinFreeSpace = 104857600;
  static constexpr int CompressionLevel = 9;
  static constexpr std::size_t UnpackBufferSize = 2048;

  // One archive per file of `inDic` (a file, or the files directly inside a
  // folder, sorted by name), written to `outDic` as the file's name with its
  // extension replaced by ".zip" (".zip" appended when it has none).
  static void CompressFileGZipToMultiFile(const std::string& inDic, const std::string& outDic);
  // The files directly inside `inDic` (sorted by name) into one archive.
  static void CompressFileGZip(const std::string& inDic, const std::string& outFile);
  // `filenames` in order into one archive; each entry's name is its path with
  // every occurrence of `prefix` removed (and no leading "/").
  static void CompressFileGZip(const std::string& prefix, const std::vector<std::string>& filenames,
                               const std::string& outFile);
  static void CompressSingleFileGZip(const std::string& prefix, const std::string& inFile, const std::string& outFile);

  static DecompressReturnCode DecompressFileGZipBytes(std::string_view buffer, const std::string& outputDirpath);
  // The stream must be seekable (a file or string stream); it is read, never
  // loaded whole.
  static DecompressReturnCode DecompressFileGZip(std::istream& input, const std::string& outputDirPath);
  static DecompressReturnCode DecompressFileGZip(const std::string& inputPath, const std::string& outputDirPath);
  // Only the entry named `entryName` (an empty name: all of them); an
  // archive without it is a file error.
  static DecompressReturnCode DecompressEntryGZip(const std::string& inputPath, const std::string& outputDirPath,
                                                  const std::string& entryName);
  // Every "*.zip" directly inside `inputDir`, sorted by name; the first result
  // other than OK is returned at once.
  static DecompressReturnCode DecompressFileByDirGZip(const std::string& inputDir, const std::string& outputDirPath);

  // One entry of an archive to write: its name and either a file to read or
  // the bytes themselves.
  struct Entry {
    std::string name;
    std::filesystem::path file;  // used when `bytes` is empty and this is set
    std::string bytes;
  };
  // Writes `entries` to `outFile` (deflate, level 9), every entry dated
  // `mtime`. A fixed `mtime` makes the bytes depend on the input alone. False
  // with `error` set on failure; a failed archive is not left behind.
  static bool WriteArchive(const std::filesystem::path& outFile, const std::vector<Entry>& entries, std::time_t mtime,
                           std::string* error = nullptr);

  // Where unpacking asks for free storage. Defaults to the file system of the
  // output folder; tests inject sizes. An empty answer means the query failed.
  using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)>;
  static void SetFreeSpaceQuery(FreeSpaceQuery query);
  // The free storage at `folder` by that query (nothing when it failed).
  static std::optional<std::uint64_t> QueryFreeSpace(const std::filesystem::path& folder);
  static void ResetFreeSpaceQuery();

  // Whether packing skips `path`.
  static bool IsSkipped(std::string_view path);
};
