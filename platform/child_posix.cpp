// A fork per run, as many at once as the processors the program may use,
// each one's standard output a pipe of its own, read as it comes so that no
// process ever waits on a full one.
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/child.h"
#include "platform/platform.h"

namespace checker::platform {

namespace {

struct Running {
  std::size_t run;
  pid_t process;
  int output;  // the read end of its standard output
  std::string bytes;
};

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

}  // namespace

void RunChildren(int (*entry)(int, char**), std::span<const std::vector<std::string>> runs,
                 const std::function<void(std::size_t, const ChildEnd&)>& ended) {
  const std::size_t most = Processors();
  std::vector<Running> running;
  std::vector<std::optional<Done>> done(runs.size());
  std::size_t next = 0, told = 0;
  while (told < runs.size()) {
    // Start as many as may run; a refusal with none running is that run's end.
    while (next < runs.size() && running.size() < most) {
      int pipe[2];
      std::fflush(stdout);
      pid_t process = -1;
      int error = 0;
      if (::pipe(pipe) != 0) {
        error = errno;
      } else {
        process = fork();
        if (process < 0) {
          error = errno;
          close(pipe[0]);
          close(pipe[1]);
        }
      }
      if (process == 0) {
        for (const Running& other : running) close(other.output);
        close(pipe[0]);
        if (pipe[1] != STDOUT_FILENO) {
          dup2(pipe[1], STDOUT_FILENO);
          close(pipe[1]);
        }
        std::vector<char*> argv;
        for (const std::string& arg : runs[next]) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::exit(entry(static_cast<int>(argv.size() - 1), argv.data()));
      }
      if (process > 0) {
        close(pipe[1]);
        running.push_back({next++, process, pipe[0], {}});
        continue;
      }
      if (!running.empty()) break;
      Done refused;
      refused.end.reason = std::string("its process cannot start: ") + std::strerror(error);
      refused.end.wrote = false;
      done[next++] = std::move(refused);
    }
    // Tell, in order, every run that has ended.
    while (told < runs.size() && done[told]) {
      const Done& d = *done[told];
      ChildEnd end = d.end;
      if (!d.bytes.empty() && !WriteStandardOutput(d.bytes)) {
        end.status = -1;
        end.reason = "its finding cannot be written";
      }
      ended(told, end);
      done[told].reset();
      ++told;
    }
    if (running.empty()) continue;
    std::vector<pollfd> waits;
    for (const Running& r : running) waits.push_back({r.output, POLLIN, 0});
    if (poll(waits.data(), waits.size(), -1) < 0) {
      if (errno == EINTR) continue;
      // Without poll, each output is read in turn to its end.
      for (pollfd& w : waits) w.revents = POLLIN;
    }
    for (std::size_t i = running.size(); i-- > 0;) {
      if (waits[i].revents == 0) continue;
      Running& r = running[i];
      char buffer[65536];
      const ssize_t got = read(r.output, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        r.bytes.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      // The end of its output: the process has ended, or is about to.
      close(r.output);
      int status = 0;
      pid_t waited;
      while ((waited = waitpid(r.process, &status, 0)) < 0 && errno == EINTR) {
      }
      Done d;
      if (waited < 0) {
        d.end.reason = std::string("its end cannot be learned: ") + std::strerror(errno);
      } else {
        d.end = EndOf(status);
      }
      d.end.wrote = !r.bytes.empty();
      d.bytes = std::move(r.bytes);
      done[r.run] = std::move(d);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

}  // namespace checker::platform
