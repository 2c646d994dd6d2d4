#include "script/NetSession.h"

#include <filesystem>
#include <system_error>

#include "engine/digest/digest.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace LuaFramework {

std::string ToHex(const std::string& bytes) { return kelvo::digest::Hex(bytes); }

std::optional<std::string> FromHex(const std::string& hex) { return kelvo::digest::FromHex(hex); }

// ---- recording ---------------------------------------------------------------

std::unique_ptr<NetRecorder> NetRecorder::Open(const std::string& path, std::string& error) {
  auto recorder = std::unique_ptr<NetRecorder>(new NetRecorder());
  recorder->path_ = path;
  recorder->out_.open(path + ".part", std::ios::binary | std::ios::trunc);
  if (!recorder->out_) {
    error = "cannot write the network recording " + path + ".part";
    return nullptr;
  }
  return recorder;
}

NetRecorder::~NetRecorder() { Close(); }

void NetRecorder::Record(const std::string& kind, nlohmann::json data) {
  if (closed_) return;
  nlohmann::json line = std::move(data);
  // Written after the caller's data, so these two names win over members of the same name in it.
  line["frame"] = kelvo::Time::frameCount();
  line["kind"] = kind;
  // Bytes that are not valid UTF-8 are replaced; the default handler would throw. dump escapes
  // line breaks inside texts, which keeps one event on one line.
  out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  out_.flush();  // a crash keeps everything delivered so far
}

bool NetRecorder::Close() {
  if (closed_) return true;
  // Set before the work, so the destructor's call after an explicit Close does nothing, even if
  // that Close failed.
  closed_ = true;
  out_.close();
  // Stream errors stick, so this also catches a write that failed earlier, and a damaged recording
  // does not take the final name.
  if (out_.fail()) {
    kelvo::Log::Error("NetRecorder: writing " + path_ + ".part failed; the recording stays there");
    return false;
  }
  std::error_code error;
  std::filesystem::rename(path_ + ".part", path_, error);
  if (error) {
    kelvo::Log::Error("NetRecorder: cannot rename " + path_ + ".part to " + path_ + ": " + error.message());
    return false;
  }
  kelvo::Log::Info("NetRecorder: the network session is recorded in " + path_);
  return true;
}

// ---- replay -----------------------------------------------------------------------

std::shared_ptr<NetReplay> NetReplay::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the network recording " + path;
    return nullptr;
  }
  auto replay = std::make_shared<NetReplay>();
  std::string line;
  int number = 0;
  int lastFrame = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (!event.is_object() || !event.contains("frame") || !event["frame"].is_number_integer() ||
        !event.contains("kind") || !event["kind"].is_string()) {
      error = where + "not an event (an object with \"frame\" and \"kind\")";
      return nullptr;
    }
    NetEvent parsed;
    parsed.frame = event["frame"].get<int>();
    parsed.kind = event["kind"].get<std::string>();
    // Several events may share a frame, but a step back is refused because TakeFrame only scans
    // forward.
    if (parsed.frame < lastFrame) {
      error = where + "frame " + std::to_string(parsed.frame) + " comes after frame " + std::to_string(lastFrame);
      return nullptr;
    }
    lastFrame = parsed.frame;
    event.erase("frame");
    event.erase("kind");
    parsed.data = std::move(event);
    replay->events_.push_back(std::move(parsed));
  }
  return replay;
}

// With events of frames 3, 5, 5 and 8 still waiting, TakeFrame(5) warns about 3 and skips it,
// returns both events of 5 and leaves next_ at 8.
std::vector<NetEvent> NetReplay::TakeFrame(int frame) {
  std::vector<NetEvent> due;
  // Events of frames that were not replayed are not delivered late.
  while (next_ < events_.size() && events_[next_].frame < frame) {
    kelvo::Log::Warning("NetReplay: the " + events_[next_].kind + " event of frame " +
                        std::to_string(events_[next_].frame) + " was not replayed (no bridge in that frame)");
    ++next_;
  }
  while (next_ < events_.size() && events_[next_].frame == frame) due.push_back(events_[next_++]);
  return due;
}

}  // namespace LuaFramework
