#pragma once
/// The port question and the probe behind it.
///
/// getPort asks for one TCP port with a default that an empty answer
/// selects (without probing it), reads the answer as a signed decimal
/// integer, and probes it; for a port that cannot be listened on the user
/// decides whether to keep it. No range is enforced anywhere. The port
/// question itself always ends (after the input ended it gets the empty
/// text, which takes the default); the confirmation, which rejects the
/// empty text, gives up once it rejects an answer after the input ended.

#include <cstdint>
#include <optional>
#include <string_view>

#include "console.h"

/// Asks until it has a port and returns it; nothing when the input ended
/// while the confirmation was asked.
std::optional<std::int64_t> getPort(LineReader& reader, std::int64_t defaultPort, std::string_view serviceName);

/// The message of a port answer that is no number.
inline constexpr std::string_view kPortRejected = "Ungültiger Port. Bitte gib eine gültige Portnummer ein.\n";

/// A port answer, typed or given as an option, by the rules of the port
/// question: trimmed, empty for `defaultPort`, else a number; nothing when
/// the question rejects it. Probing comes after.
std::optional<std::int64_t> acceptPortAnswer(std::string_view answer, std::int64_t defaultPort);

/// A port that an option gave (`optionName`), probed like a typed one. When
/// it cannot be listened on and `mayAsk`, the port-taken message and the
/// keep-question follow as in getPort, and "n" leads to getPort itself;
/// without `mayAsk` the port is kept and a warning goes to standard error.
/// Nothing when the input ended while the keep-question was asked.
std::optional<std::int64_t> takeGivenPort(LineReader& reader, std::int64_t port, std::int64_t defaultPort,
                                          std::string_view serviceName, std::string_view optionName, bool mayAsk);

/// True when a TCP socket could listen on `port` on every local address
/// (IPv6 taking IPv4 too where the system has both, address reuse set); the
/// socket is closed at once. Outside 0..65535 is never available.
bool isPortAvailable(std::int64_t port);

/// `text` as a signed decimal integer: at most one leading "+" or "-", then
/// one or more ASCII digits and nothing else, within the 64-bit range.
std::optional<std::int64_t> parsePortNumber(std::string_view text);
