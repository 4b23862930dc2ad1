#pragma once
/// SHA-256 (FIPS 180-4) of a byte string, as lower-case hexadecimal: the
/// same text that `sha256sum` prints for a file, so that a file can be
/// checked against the project's state file by hand.

#include <string>
#include <string_view>

std::string sha256Hex(std::string_view bytes);
