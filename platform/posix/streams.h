// Writes that end in time: the deadline, measured by the monotonic clock
// alone, the writes that wait for it, and the span in which catchable signals
// wait for a write to be whole.
#pragma once

#include <signal.h>
#include <time.h>

#include <cstddef>

namespace checker::platform::posix {

/// Catchable signals wait while it lives (the result file's write, the
/// tone), so that a judge's time-out never leaves a result half made or a
/// speaker sounding; one that came meanwhile acts as the span ends.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t caller_;
};

/// The end of a wait, `milliseconds` from its making: no timer, no signal and
/// no /proc that the caller's environment could take away. Signals that end
/// the process are heard meanwhile, as the wait holds none.
class Deadline {
 public:
  explicit Deadline(int milliseconds);
  /// True once the end has come.
  [[nodiscard]] bool Passed() const;
  /// Waits until `fd` takes a write, or the end; true when it may.
  [[nodiscard]] bool WaitToWrite(int fd) const;
  /// What is left, in milliseconds.
  [[nodiscard]] int MillisecondsLeft() const;

 private:
  struct timespec end_;
};

/// Marks that the run waits: from the first wait on, every wait of the run
/// ends kWaitSeconds after that one began, so that waits in a row (a lock,
/// then the console line) never add up past the bound.
void WaitBegins();

/// What is left of the run's bound for waits, in milliseconds: all of it
/// before the first wait.
[[nodiscard]] int RunWaitLeft();

/// Writes all of `bytes`, retrying interrupted and partial writes; with a
/// deadline, a descriptor of the checker's own open that takes nothing
/// (EAGAIN) is waited for until then, and the write fails after it.
bool WriteAll(int fd, const char* bytes, std::size_t length, const Deadline* deadline = nullptr);

/// Writes to a descriptor shared with the caller (standard output or error),
/// which may block for ever and whose blocking mode is the caller's too:
/// what it takes at once is written, and the rest by a thread of its own,
/// which the run leaves behind at the deadline (the process's exit ends it).
/// A stored file is written directly. A standard descriptor that once
/// outlived its deadline takes nothing more.
bool WriteShared(int fd, const char* bytes, std::size_t length, const Deadline& deadline);

}  // namespace checker::platform::posix
