#pragma once
// One form request of the HTTP client: the address parts and the arguments in
// the order they were added. Keys and values are sent unchanged, without
// escaping: the servers read them that way.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Marlo::Net {

class VantorHttpArgument {
 public:
  using ArgumentList = std::vector<std::pair<std::string, std::string>>;

  VantorHttpArgument(std::string cmdId, std::string host, std::string api);
  VantorHttpArgument(std::string cmdId, std::string host, std::int32_t port, std::string api);
  VantorHttpArgument(std::string cmdid, std::string protocol, std::string host, std::int32_t port, std::string api);

  // Adds the pair; a key that exists already is refused with an error line
  // (false) and the first value stays. Numbers are stored as their text.
  bool addArgument(const std::string& key, const std::string& value);
  bool addArgument(const std::string& key, const char* value) { return addArgument(key, std::string(value)); }
  bool addArgument(const std::string& key, std::int32_t value);
  bool addArgument(const std::string& key, float value);

  const std::string& CommandID() const { return m_iCmdId; }
  void setCommandID(std::string id) { m_iCmdId = std::move(id); }
  const ArgumentList& Args() const { return m_pArgs; }

  // key=value pairs joined by "&", in insertion order.
  std::string ArgumentString() const;
  // Protocol://Host:Port/API, the port always written.
  std::string Address() const;

  std::string m_iCmdId;
  ArgumentList m_pArgs;
  std::string Protocol = "http";
  std::string Host;
  std::int32_t Port = 80;
  std::string API;
};

}  // namespace Marlo::Net
