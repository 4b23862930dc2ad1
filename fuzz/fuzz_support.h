#pragma once
/// What the fuzz targets share: a scratch folder per fuzzing process, a file
/// that stands in for standard input, and a check that stops the run with a
/// message libFuzzer records as a finding.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "support.h"

namespace fuzz {

/// A finding: the message goes to standard error and the process aborts,
/// which libFuzzer reports with the input that caused it.
[[noreturn]] inline void finding(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "\n==projektstart fuzz finding: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) finding(what, detail);
}

/// A folder of this process's own below the system's temporary folder,
/// made on first use and removed when the process exits normally (after a
/// finding it stays, beside the input that libFuzzer keeps).
inline const std::string& scratchDir() {
  static const support::ScratchDir dir("fuzz");
  return dir.path;
}

/// Replaces the content of the open file `fd` with `bytes` and rewinds it,
/// so that a reader of `fd` sees exactly `bytes` and then the end.
inline void refill(int fd, std::string_view bytes) {
  check(::ftruncate(fd, 0) == 0, "ftruncate failed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    check(n > 0, "pwrite failed");
    done += static_cast<std::size_t>(n);
  }
  check(::lseek(fd, 0, SEEK_SET) == 0, "lseek failed");
}

/// Turns a fuzz input into the bytes of standard input. Short inputs must
/// reach the limits of the line reader (64 KiB lines, 16 KiB reads), so
/// 0xFF, N, C stands for the byte C repeated (N + 1) * 512 times; a 0xFF
/// without two bytes after it, or past 256 KiB of output, stands for itself.
inline std::string expandInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMostExpanded = std::size_t{256} * 1024;
  const auto* bytes = reinterpret_cast<const char*>(data);
  std::string out;
  std::size_t at = 0;
  while (at < size) {
    // Runs of plain bytes in one piece: this code is instrumented too.
    const void* escape = std::memchr(bytes + at, 0xFF, size - at);
    std::size_t next = escape == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(escape) - bytes);
    out.append(bytes + at, next - at);
    at = next;
    if (at == size) break;
    if (at + 2 < size && out.size() < kMostExpanded) {
      out.append((static_cast<std::size_t>(data[at + 1]) + 1) * 512, bytes[at + 2]);
      at += 3;
    } else {
      out += bytes[at];
      at += 1;
    }
  }
  return out;
}

}  // namespace fuzz
