#include "ports.h"

#include <gtest/gtest.h>

#include <vector>

#include "support.h"

namespace {

using support::HeldPort;

TEST(PortsParse, ReadsSignedDecimalIntegersOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const std::vector<Case> cases = {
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

TEST(PortsProbe, RefusesPortsOutsideTheRange) {
  EXPECT_FALSE(isPortAvailable(-1));
  EXPECT_FALSE(isPortAvailable(65536));
  EXPECT_FALSE(isPortAvailable(INT64_MIN));
}

TEST(PortsProbe, PortZeroIsAlwaysAvailable) { EXPECT_TRUE(isPortAvailable(0)); }

TEST(PortsProbe, APortInUseIsNotAvailableAndFreeAgainAfterwards) {
  std::int64_t port = 0;
  {
    // Held on IPv4 alone: the probe, which listens on both stacks, must see it.
    HeldPort held(HeldPort::Stack::kIpv4);
    ASSERT_GT(held.port, 0);
    port = held.port;
    EXPECT_FALSE(isPortAvailable(port));
  }
  EXPECT_TRUE(isPortAvailable(port));
  // The probe itself holds nothing: probing twice works.
  EXPECT_TRUE(isPortAvailable(port));
}

}  // namespace
