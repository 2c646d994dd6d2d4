/*
 * Collects the parts of one request and turns them into text: the shorter constructors fill in
 * "http" and port 80, the numeric addArgument overloads convert and pass on to the string one, and
 * ArgumentString and Address build their results anew on each call.
 */
#include "net/http/VantorHttpArgument.h"

#include <algorithm>

#include "base/FloatText.h"
#include "base/Logger.h"

namespace Marlo::Net {

VantorHttpArgument::VantorHttpArgument(std::string cmdId, std::string host, std::string api)
    : VantorHttpArgument(std::move(cmdId), "http", std::move(host), 80, std::move(api)) {}

VantorHttpArgument::VantorHttpArgument(std::string cmdId, std::string host, std::int32_t port, std::string api)
    : VantorHttpArgument(std::move(cmdId), "http", std::move(host), port, std::move(api)) {}

VantorHttpArgument::VantorHttpArgument(std::string cmdid, std::string protocol, std::string host, std::int32_t port,
                                       std::string api)
    : m_iCmdId(std::move(cmdid)),
      Protocol(std::move(protocol)),
      Host(std::move(host)),
      Port(port),
      API(std::move(api)) {}

bool VantorHttpArgument::addArgument(const std::string& key, const std::string& value) {
  // A linear search over the list, because a map would lose the insertion order that
  // ArgumentString writes out.
  const bool exists = std::any_of(m_pArgs.begin(), m_pArgs.end(), [&](const auto& pair) { return pair.first == key; });
  if (exists) {
    Logger::Error("VantorHttpArgument.addArgument: an argument with the key \"" + key + "\" has already been added");
    return false;
  }
  m_pArgs.emplace_back(key, value);
  return true;
}

bool VantorHttpArgument::addArgument(const std::string& key, std::int32_t value) {
  return addArgument(key, std::to_string(value));
}

bool VantorHttpArgument::addArgument(const std::string& key, float value) { return addArgument(key, FloatText(value)); }

std::string VantorHttpArgument::ArgumentString() const {
  std::string text;
  for (const auto& [key, value] : m_pArgs) {
    // Compares addresses, not key texts, to spot the first pair. Two pairs give "a=1&b=2"; an
    // empty list gives "".
    if (&key != &m_pArgs.front().first) text += '&';
    text += key;
    text += '=';
    text += value;
  }
  return text;
}

std::string VantorHttpArgument::Address() const {
  // The slash before API is added here, so an API of "/login" would yield two.
  return Protocol + "://" + Host + ":" + std::to_string(Port) + "/" + API;
}

}  // namespace Marlo::Net
