// The deadline by the process's alarm: no thread, so that a fork for a death
// test copies nothing that runs, and nothing the harness starts inherits it.
#include "tests/support/deadline.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace support {

namespace {

// The line the alarm writes, ready before it can come.
char line[256];
std::size_t lineLength = 0;

extern "C" void OnAlarm(int) {
  // Only what a signal handler may call.
  [[maybe_unused]] const ssize_t written = ::write(2, line, lineLength);
  ::_exit(124);
}

}  // namespace

void SetDeadline(std::string_view what, unsigned seconds) {
  ::alarm(0);
  const std::string text = std::string(what.substr(0, 200)) + " ran past its deadline of " +
                           std::to_string(seconds) + " s\n";
  lineLength = std::min(text.size(), sizeof line);
  std::memcpy(line, text.data(), lineLength);
  struct sigaction action = {};
  action.sa_handler = OnAlarm;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
  ::alarm(seconds);
}

void EndDeadline() { ::alarm(0); }

}  // namespace support
