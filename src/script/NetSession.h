#pragma once
// Recording and replay of what the network bridge hands the scripts, so a
// script fault seen once against a live server can be replayed exactly.
//
// A recording is a JSON-lines file: one object per event with the frame
// number it was delivered in ("frame") and its kind ("kind"): "connect",
// "packet" (command id, index id, mark code, error code, body as hex),
// "loss" (text), "httpError" (url, text), "detection" (text), "http" and
// "httpBytes" (id, text / body as hex). It is written to FILE.part while the
// session runs and renamed to FILE when it ends, so a crash leaves the
// partial recording beside an untouched earlier one.
//
// Replayed with the same --frames and --fixed-dt, every event reaches the
// scripts in the frame it was recorded in, with no server. Main thread only.

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace LuaFramework {

struct NetEvent {
  int frame = 0;
  std::string kind;
  nlohmann::json data;  // the event's other members
};

class NetRecorder {
 public:
  // Null and `error` set when the file cannot be created.
  static std::unique_ptr<NetRecorder> Open(const std::string& path, std::string& error);
  ~NetRecorder();  // finishes the recording (Close)

  void Record(const std::string& kind, nlohmann::json data);
  // Flushes and renames FILE.part to FILE; false (logged) when that fails.
  bool Close();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::ofstream out_;
  bool closed_ = false;
};

class NetReplay {
 public:
  // Reads a recording; null and `error` (with the line number) when it is
  // missing or malformed.
  static std::shared_ptr<NetReplay> Load(const std::string& path, std::string& error);

  // The events of `frame`, in recorded order; each is handed out once.
  std::vector<NetEvent> TakeFrame(int frame);
  std::size_t remaining() const { return events_.size() - next_; }

 private:
  std::vector<NetEvent> events_;  // in file order (frames never go back)
  std::size_t next_ = 0;
};

// Hex text of bytes and back (nothing for text that is not hex).
std::string ToHex(const std::string& bytes);
std::optional<std::string> FromHex(const std::string& hex);

}  // namespace LuaFramework
