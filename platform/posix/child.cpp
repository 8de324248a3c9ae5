// A fork per run, as many at once as the processors the program may use,
// each one's standard output a pipe of its own, read as it comes so that no
// process ever waits on a full one. The forks are made by a starter, itself
// forked while the program is still small, since a fork copies the tables of
// every page its parent holds.
#include "platform/child.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/platform.h"

namespace checker::platform {

namespace {

constexpr std::chrono::seconds kRunDeadline{kRunSeconds};

// How a run ended, with what it wrote on its standard output.
struct Done {
  ChildEnd end;
  std::string bytes;
};

std::size_t Processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&set));
  return 1;
}

ChildEnd EndOf(int status) {
  ChildEnd end;
  if (WIFEXITED(status)) {
    end.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.reason = std::string("its process was ended by signal ") +
                 std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  } else {
    end.reason = "its process did not exit";
  }
  return end;
}

// The runs under way and those ended, told in the order they were started.
class Pool {
 public:
  Pool(int (*entry)(int, char**), std::vector<int> inherited)
      : entry_(entry), inherited_(std::move(inherited)), most_(Processors()) {}

  [[nodiscard]] bool Full() const { return running_.size() >= most_; }
  [[nodiscard]] bool Idle() const { return running_.empty(); }

  // Starts `args`; false when the system refuses it while others run, to
  // be tried again once one has ended. A refusal with none running is its end.
  bool Start(const std::vector<std::string>& args) {
    int pipe[2];
    int error = 0;
    pid_t process = -1;
    std::fflush(stdout);
    if (::pipe(pipe) != 0) {
      error = errno;
    } else if ((process = fork()) < 0) {
      error = errno;
      close(pipe[0]);
      close(pipe[1]);
    }
    if (process == 0) {
      for (const Running& other : running_) close(other.output);
      for (const int descriptor : inherited_) close(descriptor);
      close(pipe[0]);
      if (pipe[1] != STDOUT_FILENO) {
        dup2(pipe[1], STDOUT_FILENO);
        close(pipe[1]);
      }
      std::vector<char*> argv;
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      std::exit(entry_(static_cast<int>(argv.size() - 1), argv.data()));
    }
    if (process > 0) {
      close(pipe[1]);
      running_.push_back(
          {started_++, process, pipe[0], {}, std::chrono::steady_clock::now() + kRunDeadline});
      done_.emplace_back();
      return true;
    }
    if (!running_.empty()) return false;
    Done refused;
    refused.end.reason = std::string("its process cannot start: ") + std::strerror(error);
    refused.end.wrote = false;
    ++started_;
    done_.emplace_back(std::move(refused));
    return true;
  }

  // Waits until some run's output has come, or it has ended.
  void Wait() {
    std::vector<pollfd> waits;
    for (const Running& r : running_) waits.push_back({r.output, POLLIN, 0});
    auto soonest = running_.front().deadline;
    for (const Running& r : running_) soonest = std::min(soonest, r.deadline);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        soonest - std::chrono::steady_clock::now());
    const int polled = poll(waits.data(), waits.size(),
                            static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 60000)));
    if (polled < 0) {
      if (errno == EINTR) return;
      // Without poll, each output is read in turn to its end.
      for (pollfd& w : waits) w.revents = POLLIN;
    }
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = running_.size(); i-- > 0;) {
      Running& r = running_[i];
      const bool late = now >= r.deadline;
      if (waits[i].revents == 0 && !late) continue;
      char buffer[65536];
      const ssize_t got = late ? 0 : read(r.output, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        r.bytes.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      // The end of its output: the process has ended, or is about to, or is ended now.
      if (late) kill(r.process, SIGKILL);
      close(r.output);
      int status = 0;
      pid_t waited;
      while ((waited = waitpid(r.process, &status, 0)) < 0 && errno == EINTR) {
      }
      Done d;
      if (waited < 0)
        d.end.reason = std::string("its end cannot be learned: ") + std::strerror(errno);
      else if (late)
        d.end.reason = "its process did not end within " + std::to_string(kRunDeadline.count()) +
                       " s, and was stopped";
      else
        d.end = EndOf(status);
      d.end.wrote = !r.bytes.empty();
      d.bytes = std::move(r.bytes);
      done_[r.run - told_] = std::move(d);
      running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  // The next run in order, once it has ended.
  bool Next(Done& next) {
    if (done_.empty() || !done_.front()) return false;
    next = std::move(*done_.front());
    done_.erase(done_.begin());
    ++told_;
    return true;
  }

 private:
  struct Running {
    std::size_t run;
    pid_t process;
    int output;  // the read end of its standard output
    std::string bytes;
    std::chrono::steady_clock::time_point deadline;
  };
  int (*entry_)(int, char**);
  std::vector<int> inherited_;  // the starter's own pipes, which no run keeps
  std::size_t most_;
  std::vector<Running> running_;
  std::vector<std::optional<Done>> done_;  // from the first run not yet told
  std::size_t started_ = 0, told_ = 0;
};

// Whole messages through a pipe: a length, then the bytes.
bool Put(int descriptor, const std::string& bytes) {
  const std::uint64_t length = bytes.size();
  std::string message(reinterpret_cast<const char*>(&length), sizeof length);
  message += bytes;
  for (std::size_t at = 0; at < message.size();) {
    const ssize_t wrote = write(descriptor, message.data() + at, message.size() - at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    at += static_cast<std::size_t>(wrote);
  }
  return true;
}

bool Get(int descriptor, std::string& bytes) {
  std::uint64_t length = 0;
  std::size_t have = 0;
  auto fill = [&](char* into, std::size_t want) {
    for (have = 0; have < want;) {
      const ssize_t got = read(descriptor, into + have, want - have);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      have += static_cast<std::size_t>(got);
    }
    return true;
  };
  if (!fill(reinterpret_cast<char*>(&length), sizeof length)) return false;
  bytes.assign(length, '\0');
  return fill(bytes.data(), length);
}

// A run's end as a message, and back.
std::string Encode(const Done& d) {
  std::string fields = std::to_string(d.end.status) + (d.end.wrote ? "+" : "-");
  std::string message;
  std::uint64_t lengths[2] = {d.end.reason.size(), d.bytes.size()};
  message.append(reinterpret_cast<const char*>(lengths), sizeof lengths);
  return message + d.end.reason + d.bytes + fields;
}

bool Decode(const std::string& message, Done& d) {
  std::uint64_t lengths[2];
  if (message.size() < sizeof lengths) return false;
  std::memcpy(lengths, message.data(), sizeof lengths);
  const std::size_t at = sizeof lengths;
  if (message.size() < at + lengths[0] + lengths[1] + 2) return false;
  d.end.reason = message.substr(at, lengths[0]);
  d.bytes = message.substr(at + lengths[0], lengths[1]);
  const std::string fields = message.substr(at + lengths[0] + lengths[1]);
  d.end.wrote = fields.back() == '+';
  d.end.status = std::atoi(fields.c_str());
  return true;
}

// The starter: reads each run's arguments, starts it, and sends back how
// each ended, in order, until the program closes its end.
[[noreturn]] void Serve(int (*entry)(int, char**), int requests, int records) {
  Pool pool(entry, {requests, records});
  std::optional<std::vector<std::string>> waiting;
  bool ended = false;
  for (;;) {
    while (!pool.Full() && !ended) {
      if (!waiting) {
        std::string message;
        if (!Get(requests, message)) {
          ended = true;
          break;
        }
        std::vector<std::string> args;
        for (std::size_t at = 0; at < message.size();) {
          const std::size_t end = message.find('\0', at);
          args.push_back(message.substr(at, end - at));
          at = end + 1;
        }
        waiting = std::move(args);
      }
      if (!pool.Start(*waiting)) break;
      waiting.reset();
    }
    Done d;
    while (pool.Next(d))
      if (!Put(records, Encode(d))) _exit(0);
    if (pool.Idle() && ended) _exit(0);
    if (!pool.Idle()) pool.Wait();
  }
}

struct Starter {
  pid_t process = -1;
  int requests = -1, records = -1;
};

Starter starter;

// A caller's ignored SIGCHLD makes the kernel reap every child before its
// end can be learned, so the program's own waits take the default back.
void KeepChildrenEnds() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGCHLD, &standard, nullptr);
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  sigprocmask(SIG_UNBLOCK, &child, nullptr);
}

}  // namespace

void PrepareChildren(int (*entry)(int, char**)) {
  KeepChildrenEnds();
  if (starter.process > 0) return;
  int requests[2], records[2];
  if (pipe2(requests, O_CLOEXEC) != 0) return;
  if (pipe2(records, O_CLOEXEC) != 0) {
    close(requests[0]);
    close(requests[1]);
    return;
  }
  std::fflush(stdout);
  const pid_t process = fork();
  if (process == 0) {
    close(requests[1]);
    close(records[0]);
    Serve(entry, requests[0], records[1]);
  }
  close(requests[0]);
  close(records[1]);
  if (process < 0) {
    close(requests[1]);
    close(records[0]);
    return;
  }
  starter = {process, requests[1], records[0]};
}

void RunChildren(int (*entry)(int, char**), std::span<const std::vector<std::string>> runs,
                 const std::function<void(std::size_t, const ChildEnd&)>& ended) {
  KeepChildrenEnds();
  std::size_t told = 0;
  auto tell = [&](Done& d) {
    // A line cut short (a process stopped while it wrote) still ends its line.
    if (!d.bytes.empty() && d.bytes.back() != '\n') d.bytes += '\n';
    if (!d.bytes.empty() && !WriteStandardOutput(d.bytes)) {
      d.end.status = -1;
      d.end.reason = "its finding cannot be written";
    }
    ended(told++, d.end);
  };
  if (starter.process > 0) {
    // The arguments go to the starter as it takes them, and the ends come
    // back meanwhile, so that neither waits on the other's full pipe.
    std::string outgoing, incoming;
    for (const std::vector<std::string>& args : runs) {
      std::string message;
      for (const std::string& arg : args) message += arg + '\0';
      const std::uint64_t length = message.size();
      outgoing.append(reinterpret_cast<const char*>(&length), sizeof length);
      outgoing += message;
    }
    fcntl(starter.requests, F_SETFL, fcntl(starter.requests, F_GETFL) | O_NONBLOCK);
    std::size_t sent = 0;
    bool open = true;
    while (told < runs.size()) {
      if (sent == outgoing.size() && starter.requests >= 0) {
        close(starter.requests);
        starter.requests = -1;
      }
      pollfd waits[2] = {{starter.records, POLLIN, 0}, {starter.requests, POLLOUT, 0}};
      if (poll(waits, starter.requests >= 0 ? 2 : 1, -1) < 0) {
        if (errno == EINTR) continue;
        waits[0].revents = POLLIN;
      }
      if (starter.requests >= 0 && waits[1].revents != 0) {
        const ssize_t wrote =
            write(starter.requests, outgoing.data() + sent, outgoing.size() - sent);
        if (wrote > 0)
          sent += static_cast<std::size_t>(wrote);
        else if (wrote < 0 && errno != EINTR && errno != EAGAIN)
          sent = outgoing.size();
      }
      if (waits[0].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = read(starter.records, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        open = false;
        break;
      }
      incoming.append(buffer, static_cast<std::size_t>(got));
      // Every whole message that has come.
      std::size_t at = 0;
      for (std::uint64_t length; incoming.size() - at >= sizeof length;
           at += sizeof length + length) {
        std::memcpy(&length, incoming.data() + at, sizeof length);
        if (incoming.size() - at - sizeof length < length) break;
        Done d;
        if (!Decode(incoming.substr(at + sizeof length, length), d))
          d.end = {-1, "its end was lost on the way", false};
        tell(d);
      }
      incoming.erase(0, at);
    }
    if (starter.requests >= 0) close(starter.requests);
    close(starter.records);
    int status;
    while (waitpid(starter.process, &status, 0) < 0 && errno == EINTR) {
    }
    starter = {};
    // Runs the starter never told of, since it ended, are started here.
    if (open || told == runs.size()) return;
  }
  Pool pool(entry, {});
  std::size_t next = told;
  while (told < runs.size()) {
    while (next < runs.size() && !pool.Full() && pool.Start(runs[next])) ++next;
    Done d;
    while (pool.Next(d)) tell(d);
    if (!pool.Idle()) pool.Wait();
  }
}

}  // namespace checker::platform
