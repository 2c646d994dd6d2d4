#pragma once
// What a test may need of the machine beyond the packages scripts/setup
// installs for certain: tests that need one of these skip with the reason
// when it is missing, instead of failing for the machine's sake.

#include <string>

namespace testing_support {

// A socket can be bound to the IPv6 loopback address ::1.
bool HasIpv6Loopback();
// The resolver gives "localhost" at least one address.
bool LocalhostResolves();
// The time-zone database holds `zone` ("America/Sao_Paulo").
bool HasTimeZone(const std::string& zone);
// The C library can make the locale `name` ("de_DE.UTF-8").
bool HasLocale(const std::string& name);
// `program` is an executable file in a folder of PATH.
bool HasProgram(const std::string& program);

}  // namespace testing_support
