#include "child_group.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "exec.h"
#include "signals.h"

namespace {

// The write end of the pipe that a child's end wakes the loop with; the
// handler can see nothing else.
volatile std::sig_atomic_t wakeFd = -1;

void onChildEnd(int /*signal*/) {
  const int savedErrno = errno;
  const char byte = 'c';
  // A full pipe wakes the loop already.
  if (wakeFd >= 0) (void)::write(wakeFd, &byte, 1);
  errno = savedErrno;
}

bool makePipe(std::array<int, 2>& ends) {
  if (::pipe(ends.data()) != 0) return false;
  for (int fd : ends) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  return true;
}

std::array<int, 2> wakePipe = {-1, -1};
struct sigaction previousChildAction {};

}  // namespace

ChildGroup::ChildGroup(LineSeen seen) : lineSeen(std::move(seen)) {
  if (makePipe(wakePipe)) {
    ::fcntl(wakePipe[1], F_SETFL, ::fcntl(wakePipe[1], F_GETFL) | O_NONBLOCK);
    wakeFd = wakePipe[1];
  }
  struct sigaction action {};
  action.sa_handler = onChildEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  ::sigaction(SIGCHLD, &action, &previousChildAction);
}

ChildGroup::~ChildGroup() {
  stopAll();
  while (!children.empty()) wait(std::chrono::milliseconds(-1));
  ::sigaction(SIGCHLD, &previousChildAction, nullptr);
  wakeFd = -1;
  for (int& fd : wakePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

Failure ChildGroup::start(int id, std::string_view name, const std::vector<std::string>& arg,
                          const std::string& directory, std::span<const std::string_view> withoutVariables) {
  if (children.size() >= kMaxRunningChildren) {
    return "start: already " + std::to_string(kMaxRunningChildren) + " commands running";
  }
  std::array<int, 2> output{};
  if (!makePipe(output)) return std::string("pipe: ") + std::strerror(errno);
  Child child{.id = id, .pid = 0, .pipe = output[0], .stopped = false, .output = {}};
  Failure failure;
  {
    // The child is noted from its first moment, so that a stop signal
    // reaches it; one that came before means no child is to start.
    StopSignalsHeld held;
    if (const int signal = stopSignalPassedOn(); signal != 0) {
      failure = std::string("signal: ") + ::strsignal(signal);
    } else {
      failure = startCommand(name, arg, directory, withoutVariables, output[1], held.previous, child.pid);
      if (!failure) noteChild(child.pid);
    }
  }
  ::close(output[1]);
  if (failure) {
    ::close(output[0]);
    return failure;
  }
  children.push_back(std::move(child));
  return std::nullopt;
}

void ChildGroup::stop(int id) {
  for (Child& child : children) {
    // Not reaped yet, so the number is still the child's.
    if (child.id == id) {
      child.stopped = true;
      ::kill(child.pid, SIGTERM);
    }
  }
}

void ChildGroup::stopAll() {
  for (const Child& child : children) stop(child.id);
}

void ChildGroup::readFrom(Child& child) {
  std::array<char, 16384> buffer{};
  while (child.pipe >= 0) {
    const ssize_t n = ::read(child.pipe, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      ::close(child.pipe);
      child.pipe = -1;
      child.output.end([&](std::string_view line) {
        if (lineSeen) lineSeen(child.id, line);
      });
      return;
    }
    child.output.add(std::string_view(buffer.data(), static_cast<std::size_t>(n)), [&](std::string_view line) {
      if (lineSeen) lineSeen(child.id, line);
    });
  }
}

std::vector<ChildEnd> ChildGroup::wait(std::chrono::milliseconds atMost) {
  std::vector<ChildEnd> ends;
  if (children.empty()) return ends;
  std::vector<pollfd> watched;
  watched.reserve(children.size() + 1);
  watched.push_back({.fd = wakePipe[0], .events = POLLIN, .revents = 0});
  for (const Child& child : children) {
    if (child.pipe >= 0) watched.push_back({.fd = child.pipe, .events = POLLIN, .revents = 0});
  }
  const int timeout = atMost.count() < 0 ? -1 : static_cast<int>(std::min<long long>(atMost.count(), 1 << 30));
  // A signal (a child's end, a stop signal, a window's new size) ends the
  // wait early, which is what it is for.
  (void)::poll(watched.data(), watched.size(), timeout);
  std::array<char, 64> drained{};
  while (wakePipe[0] >= 0 && ::read(wakePipe[0], drained.data(), drained.size()) > 0) {
  }
  for (Child& child : children) readFrom(child);

  int passedOn = 0;
  for (auto it = children.begin(); it != children.end();) {
    int status = 0;
    pid_t reaped = 0;
    int waitError = 0;
    {
      // Reaped and forgotten with the stop signals held back, so that a
      // signal passed on never reaches a process that got the number since.
      StopSignalsHeld held;
      reaped = ::waitpid(it->pid, &status, WNOHANG);
      waitError = reaped < 0 ? errno : 0;
      if (reaped == it->pid || waitError == ECHILD) passedOn = forgetChild(it->pid);
    }
    if (reaped == 0 || (reaped < 0 && waitError != ECHILD)) {
      ++it;
      continue;
    }
    // What it wrote before its end is in the pipe; whatever it left running
    // may hold the pipe open, and is not waited for.
    readFrom(*it);
    if (it->pipe >= 0) {
      ::close(it->pipe);
      it->pipe = -1;
      it->output.end([&](std::string_view line) {
        if (lineSeen) lineSeen(it->id, line);
      });
    }
    Failure failure = reaped == it->pid ? endFailure(status) : Failure("wait: child lost");
    const bool stopped = it->stopped || stopSignalPassedOn() != 0 || passedOn != 0;
    ends.push_back({.id = it->id, .failure = std::move(failure), .stopped = stopped, .output = std::move(it->output)});
    it = children.erase(it);
  }
  if (passedOn != 0 && children.empty()) endBySignal(passedOn);
  return ends;
}
