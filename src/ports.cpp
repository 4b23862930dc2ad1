#include "ports.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <limits>
#include <string>

namespace {

bool listenOnce(int family, std::uint16_t port) {
  int fd = ::socket(family, SOCK_STREAM, 0);
  if (fd < 0) return false;
  int on = 1;
  int off = 0;
  bool ok = ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
  if (ok && family == AF_INET6) {
    ok = ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0;
  }
  if (ok) {
    if (family == AF_INET6) {
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_addr = in6addr_any;
      address.sin6_port = htons(port);
      ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    } else {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_ANY);
      address.sin_port = htons(port);
      ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
  }
  ok = ok && ::listen(fd, SOMAXCONN) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::optional<std::int64_t> parsePortNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate towards the negative side, which holds one more value.
  std::int64_t value = 0;
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    if (value < (lowest + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  if (value == lowest) return std::nullopt;
  return -value;
}

bool isPortAvailable(std::int64_t port) {
  if (port < 0 || port > 65535) return false;
  auto number = static_cast<std::uint16_t>(port);
  int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (probe >= 0) {
    ::close(probe);
    return listenOnce(AF_INET6, number);
  }
  return listenOnce(AF_INET, number);
}

std::optional<std::int64_t> acceptPortAnswer(std::string_view answer, std::int64_t defaultPort) {
  std::string_view portInput = trimSpace(answer);
  if (portInput.empty()) return defaultPort;
  return parsePortNumber(portInput);
}

namespace {

enum class Kept { Yes, No, InputEnded };

// The port-taken message and the keep-question, asked until it has "j" or "n".
Kept askKeepTakenPort(LineReader& reader, std::int64_t port) {
  writeOut("Port " + std::to_string(port) + " ist bereits belegt.\n");
  for (;;) {
    writeOut("Möchtest du fortfahren? (j/n): ");
    std::string confirmation = lowerTrim(readLine(reader));
    if (confirmation == "j") return Kept::Yes;
    if (confirmation == "n") return Kept::No;
    if (rejectAnswer(reader, "Ungültige Eingabe. Bitte gib 'j' oder 'n' ein.\n")) return Kept::InputEnded;
  }
}

}  // namespace

std::optional<std::int64_t> getPort(LineReader& reader, std::int64_t defaultPort, std::string_view serviceName) {
  for (;;) {
    std::string prompt = "Gib den Port für ";
    prompt += serviceName;
    prompt += " ein (Drücke Enter für den Standardwert ";
    prompt += std::to_string(defaultPort);
    prompt += "): ";
    writeOut(prompt);
    std::string line = readLine(reader);
    // The default is taken as it is, unprobed.
    if (trimSpace(line).empty()) return defaultPort;

    auto parsedPort = acceptPortAnswer(line, defaultPort);
    if (!parsedPort) {
      // Asked again after the input ended, the question gets the empty
      // text and takes the default, so it always comes to an end.
      writeOut(kPortRejected);
      continue;
    }
    if (isPortAvailable(*parsedPort)) return *parsedPort;
    switch (askKeepTakenPort(reader, *parsedPort)) {
      case Kept::Yes:
        return *parsedPort;
      case Kept::No:
        continue;
      case Kept::InputEnded:
        return std::nullopt;
    }
  }
}

std::optional<std::int64_t> takeGivenPort(LineReader& reader, std::int64_t port, std::int64_t defaultPort,
                                          std::string_view serviceName, std::string_view optionName, bool mayAsk) {
  if (isPortAvailable(port)) return port;
  if (!mayAsk) {
    std::string warning = "projektstart: Warnung: Port " + std::to_string(port) + " (";
    warning += optionName;
    warning += ") ist bereits belegt; er wird trotzdem verwendet.\n";
    writeError(warning);
    return port;
  }
  switch (askKeepTakenPort(reader, port)) {
    case Kept::Yes:
      return port;
    case Kept::No:
      return getPort(reader, defaultPort, serviceName);
    case Kept::InputEnded:
      break;
  }
  return std::nullopt;
}
