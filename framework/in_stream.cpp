// The input streams: opening with the size probe, buffer refills, the end rule
// and the attribution of faults to the contestant or to the checker.
#include "framework/in_stream.h"

#include <cstdint>
#include <cstring>

#include "framework/cp866.h"

namespace checker {

bool allowReadAtEof = false;

// The buffers live apart from the streams so that they stay in zeroed memory.
namespace {
unsigned char buffers[3][InStream::kBufferSize + InStream::kBufferRoom];
constexpr std::string_view kOpenFailed = "Ошибка открытия файла "_cp866;
}  // namespace

InStream inputFile(buffers[0]);
InStream outputFile(buffers[1]);
InStream answerFile(buffers[2]);

void InStream::Open(const char* path, StreamKind kind) {
  name_ = ShortString(path);
  kind_ = kind;
  physicalEnd_ = false;
  pos_ = end_ = buffer_;
  *end_ = EofMark;
  opened_ = false;
  absent_ = false;
  SetEofMark(true);
  const bool output = kind == StreamKind::Output;
  const platform::OpenOutcome outcome = platform::OpenForReading(
      path, output ? platform::LinkRule::Trusted : platform::LinkRule::Any, file_);
  if (outcome == platform::OpenOutcome::Opened) {
    opened_ = true;
    // The size itself is never used; a file whose size cannot be taken is no file to judge.
    std::int64_t size = 0;
    if (!platform::SizeOf(file_, size)) Quit(Fail, Concat(kOpenFailed, name_));
    // An output that is the jury's own file under another name is none of the
    // contestant's; the very name of one is the judge's choice, judged as given.
    const InStream* jury[2] = {&inputFile, &answerFile};
    const char* juryPaths[2] = {judgedFiles[0], judgedFiles[2]};
    for (int i = 0; i < 2 && output; ++i) {
      if (std::strcmp(path, juryPaths[i]) != 0 && jury[i]->opened_ &&
          platform::SameStoredFile(file_, jury[i]->file_)) {
        Close();
        absent_ = true;
        return;
      }
    }
    SetEofMark(false);
    NextChar();
    return;
  }
  // A test without its input or answer is broken before anything is judged.
  if (!output) Quit(Fail, Concat(kMissingFile, name_));
  // Only an output that is not there is the contestant's; one that is there
  // and will not open (no permission, no descriptor left) is the checker's.
  if (outcome == platform::OpenOutcome::Failed) Quit(Fail, Concat(kOpenFailed, name_));
  absent_ = true;
}

void InStream::Close() {
  if (opened_) platform::Close(file_);
  opened_ = false;
  absent_ = false;
}

// Reached at the sentinel: a byte 26 in the data, or an empty buffer to refill.
void InStream::AdvanceSlowly() {
  if (pos_ == end_ && !physicalEnd_) {
    std::ptrdiff_t n = platform::Read(file_, buffer_, kBufferSize);
    if (n < 0) QuitFor(Fail, "Ошибка чтения файла"_cp866);
    pos_ = buffer_;
    end_ = buffer_ + n;
    *end_ = EofMark;
    physicalEnd_ = n == 0;
  }
  // Either end is final: the position stays on the 26 or the empty buffer.
  if (*pos_ == EofMark) {
    SetEofMark(true);
    return;
  }
  cur_ = *pos_++;
}

void InStream::QuitFor(ResultCode code, std::string_view message) const {
  if (kind_ == StreamKind::Output) Quit(code, message);
  Quit(Fail, Concat(message, " (", name_, ")"));
}

void InStream::FailReadPastEnd() const { QuitFor(Fail, "Чтение после конца файла"_cp866); }

}  // namespace checker
