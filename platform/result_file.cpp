// The result file's policy, written once for every system: what is written
// where, under which lock, how long anything is waited for, and what a
// failure takes back or leaves (docs/files.md), over the operations each
// system provides (result_system.h).
#include <optional>
#include <span>
#include <string_view>

#include "platform/platform.h"
#include "platform/result_system.h"

namespace checker::platform {

namespace {

// Catchable signals wait while a held span lasts; a wait lets them in.
class Held {
 public:
  Held() { system::HoldSignals(); }
  ~Held() { system::ReleaseSignals(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// Every wait of one write ends kWaitSeconds after it began, by the clock alone.
class Deadline {
 public:
  Deadline() : end_(system::Now() + 1000LL * kWaitSeconds) {}
  [[nodiscard]] int Left() const {
    const std::int64_t left = end_ - system::Now();
    const int run = system::WaitLeft();
    return left <= 0 ? 0 : left < run ? static_cast<int>(left) : run;
  }
  // A short nap, never past the end; false once it has passed.
  [[nodiscard]] bool Pause() const {
    const int left = Left();
    if (left == 0) return false;
    system::Nap(left < 10 ? left : 10);
    return true;
  }

 private:
  std::int64_t end_;
};

// The file's lock, waited for until the deadline with no signal held. Then
// signals are held again, for the write.
system::LockTry Lock(File file, std::optional<Held>& held) {
  const Deadline deadline;
  for (;;) {
    const system::LockTry tried = system::TryLock(file);
    if (tried != system::LockTry::Busy) {
      if (!held) held.emplace();
      return tried;
    }
    held.reset();
    if (!deadline.Pause()) return system::LockTry::Busy;
  }
}

// A stream stores nothing that a write could destroy: no signal waits, and
// neither does the write past the deadline.
WriteOutcome ToStream(system::Opened& opened, std::string_view bytes, std::string_view shown,
                      std::optional<Held>& held) {
  held.reset();
  const bool ok = system::WriteStream(opened.file, bytes, shown, opened.own, Deadline().Left());
  const bool closed = system::CloseOpened(opened);
  return ok && closed ? WriteOutcome::Written : WriteOutcome::Failed;
}

// Through one of the process's own descriptors, where it stands: a log opened
// to append gets the verdict at its end, and a write that fails there is cut
// back to where it began. A regular file that the descriptor does not append
// to ends where the verdict does, so that no earlier bytes past it are left
// to make it neither verdict (a result opened read and write, `1<>result`).
WriteOutcome Through(system::Opened& own, std::string_view bytes, std::string_view shown,
                     std::span<const char* const> judged, std::optional<Held>& held) {
  if (system::IsJudged(own.file, judged)) return WriteOutcome::Failed;
  if (system::KindOf(own.file) == system::Kind::Stream) return ToStream(own, bytes, shown, held);
  const std::int64_t start = system::WriteStart(own.file);
  const bool written = system::WriteAll(own.file, bytes);
  if (start >= 0 && (!written || !system::Appends(own.file)))
    system::CutAt(own.file, written ? start + static_cast<std::int64_t>(bytes.size()) : start);
  return written ? WriteOutcome::Written : WriteOutcome::Failed;
}

// In place: the file keeps its owner, mode and links, and a device is
// written, never replaced. A regular file is locked, so that concurrent
// writers leave one whole content, and a failure empties and removes it
// while still locked, so that no other writer's whole verdict goes with it.
WriteOutcome InPlace(system::Opened& opened, const char* path, std::string_view bytes,
                     std::string_view shown, std::span<const char* const> judged,
                     std::optional<Held>& held) {
  if (system::IsJudged(opened.file, judged)) {
    system::CloseOpened(opened);
    return WriteOutcome::Failed;
  }
  const system::Kind kind = system::KindOf(opened.file);
  if (kind == system::Kind::Stream) return ToStream(opened, bytes, shown, held);
  const bool regular = kind == system::Kind::Regular;
  if (regular) {
    const system::LockTry lock = Lock(opened.file, held);
    if (lock != system::LockTry::Had) {
      system::CloseOpened(opened);
      return lock == system::LockTry::Busy ? WriteOutcome::Locked : WriteOutcome::Failed;
    }
  }
  bool ok = (!regular || system::Empty(opened.file)) && system::WriteAll(opened.file, bytes);
  if (!ok && regular) {
    system::Empty(opened.file);
    system::RemoveOpened(path, opened);
  }
  const system::Identity made = system::IdentityOf(opened.file);
  if (regular) system::Unlock(opened.file);
  // The close may be the first to report a full disk or a network failure.
  const bool closed = system::CloseOpened(opened);
  if (ok && !closed && regular) system::TakeBackByName(path, made);
  return ok && closed ? WriteOutcome::Written : WriteOutcome::Failed;
}

}  // namespace

WriteOutcome CreateOrRewriteFile(const char* path, std::string_view bytes, std::string_view shown,
                                 std::span<const char* const> judged) {
  if (*path == '\0') return WriteOutcome::Failed;
  // Signals wait from here on; a wait, or a stream's write, lets them in again.
  std::optional<Held> held(std::in_place);
  // A new file that another writer's replaces meanwhile is written in place, once.
  for (int round = 0; round < 2; ++round) {
    system::Opened opened;
    switch (system::OpenResult(path, opened)) {
      case system::Found::Own:
        return Through(opened, bytes, shown, judged, held);
      case system::Found::Existing:
        return InPlace(opened, path, bytes, shown, judged, held);
      case system::Found::Failed:
        return WriteOutcome::Failed;
      case system::Found::Missing:
        break;
    }
    const system::Made made = system::WriteNew(path, bytes, judged);
    if (made != system::Made::Taken)
      return made == system::Made::Written ? WriteOutcome::Written : WriteOutcome::Failed;
  }
  return WriteOutcome::Failed;  // the name taken from under both rounds
}

void RemoveStaleFile(const char* path, std::span<const char* const> judged,
                     bool (*isAVerdict)(std::string_view bytes)) {
  const Held held;
  system::Opened stale;
  bool writable = false;
  if (!system::OpenStale(path, judged, stale, writable)) return;
  // Read whole to tell a verdict from any other file (a log of verdicts is
  // longer); one whose lock another process holds is in its hands, a verdict
  // or not.
  char bytes[kLongestVerdict + 1];
  const std::ptrdiff_t n = system::ReadStart(stale.file, bytes, sizeof bytes);
  if (n > 0 && static_cast<std::size_t>(n) <= kLongestVerdict &&
      isAVerdict(std::string_view(bytes, static_cast<std::size_t>(n))) &&
      system::TryLock(stale.file) != system::LockTry::Busy) {
    // A directory the checker may not write keeps the name; the verdict goes all the same.
    if (!system::RemoveOpened(path, stale) && writable) system::Empty(stale.file);
    system::Unlock(stale.file);
  }
  system::CloseOpened(stale);
}

}  // namespace checker::platform
