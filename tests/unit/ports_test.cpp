#include "ports.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(PortsParse, ReadsSignedDecimalIntegersOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"8800", 8800},
      {"+8800", 8800},
      {"08800", 8800},
      {"0", 0},
      {"-1", -1},
      {"-0", 0},
      {"65536", 65536},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"12345678901234567890", std::nullopt},
      {"80a", std::nullopt},
      {"8 800", std::nullopt},
      {"8800.0", std::nullopt},
      {"1_000", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"0x50", std::nullopt},
      {"+-1", std::nullopt},
      {"", std::nullopt},
      {"٣", std::nullopt},  // digits of other scripts are no ASCII digits
  };
  for (const auto& c : cases) EXPECT_EQ(parsePortNumber(c.text), c.value) << c.text;
}

// A listening socket on a port the system picks, held for the test.
struct HeldPort {
  int fd = -1;
  std::int64_t port = 0;
  HeldPort() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 1);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~HeldPort() { ::close(fd); }
};

TEST(PortsProbe, RefusesPortsOutsideTheRange) {
  EXPECT_FALSE(isPortAvailable(-1));
  EXPECT_FALSE(isPortAvailable(65536));
  EXPECT_FALSE(isPortAvailable(INT64_MIN));
}

TEST(PortsProbe, PortZeroIsAlwaysAvailable) { EXPECT_TRUE(isPortAvailable(0)); }

TEST(PortsProbe, APortInUseIsNotAvailableAndFreeAgainAfterwards) {
  std::int64_t port = 0;
  {
    HeldPort held;
    ASSERT_GT(held.port, 0);
    port = held.port;
    EXPECT_FALSE(isPortAvailable(port));
  }
  EXPECT_TRUE(isPortAvailable(port));
  // The probe itself holds nothing: probing twice works.
  EXPECT_TRUE(isPortAvailable(port));
}

}  // namespace
