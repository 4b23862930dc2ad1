#include "support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace support {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

ScratchDir::ScratchDir(const std::string& kind) {
  std::string pattern = (fs::temp_directory_path() / ("projektstart-" + kind + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp " + pattern);
  path = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A folder a test made unreadable or unwritable could not be emptied.
  for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path, ignored);
}

WorkingFolder::WorkingFolder() : path(fs::canonical(dir.path).string()), previous(fs::current_path().string()) {
  fs::current_path(path);
}

WorkingFolder::~WorkingFolder() {
  std::error_code ignored;
  fs::current_path(previous, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool isRegularFile(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isSymlink(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

mode_t modeOf(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

std::set<std::string> entriesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

bool updatingGoldenFiles() {
  const char* update = std::getenv("PROJEKTSTART_UPDATE_GOLDEN");
  return update != nullptr && *update != '\0' && std::string_view(update) != "0";
}

namespace {

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// A line as a failure shows it: in quotes, with tabs and other control
// characters spelled out.
std::string shown(std::string_view line) {
  std::string out = "\"";
  for (char c : line) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      constexpr const char* kHex = "0123456789abcdef";
      out += "\\x";
      out += kHex[(c >> 4) & 0xf];
      out += kHex[c & 0xf];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string firstDifference(std::string_view expected, std::string_view actual) {
  if (expected == actual) return "";
  const auto want = linesOf(expected);
  const auto got = linesOf(actual);
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  auto at = [i](const std::vector<std::string>& lines) {
    return i < lines.size() ? shown(lines[i]) : std::string("(end of text)");
  };
  return "line " + std::to_string(i + 1) + " differs\n  expected: " + at(want) + "\n  actual:   " + at(got);
}

HeldPort::HeldPort(Stack stack) {
  const bool dual = stack == Stack::kDual;
  fd = ::socket(dual ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (fd < 0) fail("socket");
  sockaddr_storage address{};
  socklen_t length = 0;
  if (dual) {
    int off = 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_any;
    length = sizeof v6;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_ANY);
    length = sizeof v4;
  }
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  if (::bind(fd, generic, length) != 0 || ::listen(fd, 1) != 0 || ::getsockname(fd, generic, &length) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    fail("holding a port");
  }
  port = ntohs(dual ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                    : reinterpret_cast<sockaddr_in&>(address).sin_port);
}

HeldPort::~HeldPort() { ::close(fd); }

std::int64_t freePort() { return HeldPort().port; }

std::string standInScript() { return PROJEKTSTART_STANDIN_SCRIPT; }

void makeStandIns(const std::string& dir, const std::vector<std::string>& names) {
  fs::create_directories(dir);
  const std::string script = readFile(standInScript());
  if (script.empty()) throw std::runtime_error("the stand-in " + standInScript() + " cannot be read");
  for (const auto& name : names) {
    const std::string path = (fs::path(dir) / name).string();
    writeFile(path, script);
    ::chmod(path.c_str(), 0755);
  }
}

std::vector<std::vector<std::string>> readStandInLog(const std::string& logPath) {
  std::vector<std::vector<std::string>> commands;
  std::istringstream log(readFile(logPath));
  std::string line;
  while (std::getline(log, line)) {
    std::vector<std::string> words;
    std::size_t begin = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', begin);
      words.push_back(line.substr(begin, tab - begin));
      if (tab == std::string::npos) break;
      begin = tab + 1;
    }
    commands.push_back(words);
  }
  return commands;
}

void stopSignalsAtTheirDefault() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal, SIG_DFL);
}

}  // namespace support
