// The input streams: opening with the size probe, buffer refills, the end
// rule, tokens and numbers, and the attribution of faults to the contestant
// or to the checker. Tokens and numbers report their own faults with code 2,
// so the contestant gets a presentation error and a bad jury file a failure.
#include "framework/in_stream.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "framework/messages.h"
#include "framework/number.h"

namespace checker {

namespace {
using namespace messages;
}  // namespace

void InStream::Open(const char* path, StreamKind kind, std::span<const InStream* const> jury) {
  static std::uint64_t openings = 0;
  opening_ = ++openings;
  path_ = path;
  name_ = ShortString(path);
  kind_ = kind;
  physicalEnd_ = false;
  bufferStart_ = 0;
  tokenStart_ = -1;
  pos_ = end_ = buffer_;
  *end_ = EofMark;
  CHECKER_EXPECTS(!opened_ && !absent_);  // closed, or never opened
  MarkEnd();
  const bool output = kind == StreamKind::Output;
  const platform::OpenOutcome outcome = platform::OpenForReading(
      path, output ? platform::LinkRule::Trusted : platform::LinkRule::Any, file_);
  if (outcome == platform::OpenOutcome::Opened) {
    opened_ = true;
    // The size itself is never used; a file whose size cannot be taken is no file to judge.
    std::int64_t size = 0;
    if (!platform::SizeOf(file_, size)) QuitFor(Fail, kOpenFailed, name_);
    // An output that is the jury's own file under another name is none of the
    // contestant's; the very name of one is the judge's choice, judged as given.
    for (const InStream* other : jury) {
      if (std::strcmp(path, other->path_) != 0 && other->opened_ &&
          platform::SameStoredFile(file_, other->file_)) {
        Close();
        absent_ = true;
        return;
      }
    }
    LoadFirstByte();
    return;
  }
  // Only an output that is not there is the contestant's; one that is there
  // and will not open (no permission, no descriptor left) is the checker's.
  if (outcome == platform::OpenOutcome::Failed) QuitFor(Fail, kOpenFailed, name_);
  // A test without its input or answer is broken before anything is judged.
  if (!output) QuitFor(Fail, kMissingFile, name_);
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
    bufferStart_ += end_ - buffer_;
    std::ptrdiff_t n = platform::Read(file_, buffer_, kBufferSize);
    if (n < 0) QuitFor(Fail, kReadError);
    pos_ = buffer_;
    end_ = buffer_ + n;
    *end_ = EofMark;
    physicalEnd_ = n == 0;
  }
  // Either end is final: the position stays on the 26 or the empty buffer.
  if (*pos_ == EofMark) {
    MarkEnd();
    return;
  }
  cur_ = *pos_++;
}

void InStream::QuitFor(ResultCode code, const MessageKind& kind, std::string_view text) const {
  if (kind_ == StreamKind::Output) Quit(code, kind, text);
  owner_->facts.testFile = name_;
  Quit(Fail, kind, text);
}

void InStream::QuitAt(std::int64_t offset, ResultCode code, const MessageKind& kind,
                      std::string_view text) const {
  if (kind_ == StreamKind::Output) owner_->facts.output = offset;
  if (kind_ == StreamKind::Input) owner_->facts.input = offset;
  QuitFor(code, kind, text);
}

std::ptrdiff_t InStream::ReadAt(std::int64_t offset, unsigned char* buffer,
                                std::size_t capacity) const {
  return opened_ ? platform::ReadAt(file_, offset, buffer, capacity) : -1;
}

void InStream::Quit(ResultCode code, const MessageKind& kind, std::string_view text) const {
  owner_->quit(code, kind, text);
  __builtin_unreachable();  // the owner's quit never returns: GCOVR_EXCL_LINE
}

void InStream::FailReadPastEnd() const { QuitFor(Fail, kReadPastEnd); }

ShortString InStream::ReadToken(const CharSet& skip, const CharSet& stop) {
  SkipChars(skip);
  const std::int64_t start = Offset();
  ShortString token;
  while (!AtEof() && !stop.Contains(cur_)) {
    // The 256th byte is the fault; 255 are accepted.
    if (token.Full()) QuitAt(start, PresentationError, kTokenTooLong);
    token.Append(static_cast<char>(NextChar()));
  }
  return token;
}

// A word of 16 bytes or more, or one that reaches the end of the buffer:
// gathered in `spill` across refills, scanning the buffer directly.
std::string_view InStream::ReadWordSlowly(ShortString& spill) {
  spill.Clear();
  const unsigned char* start = Window();
  const std::int64_t word = Offset();
  for (;;) {
    const unsigned char* p = start;
    while (*p != EofMark && !Blanks.Contains(*p)) ++p;  // the sentinel stops it
    const std::size_t n = static_cast<std::size_t>(p - start);
    if (spill.Length() + n > ShortString::kCapacity) QuitAt(word, PresentationError, kTokenTooLong);
    spill.Append(std::string_view(reinterpret_cast<const char*>(start), n));
    const bool more = AtBufferEnd(p);
    start = SkipTo(p);
    if (!more) return spill;
  }
}

std::int32_t InStream::ReadInt32() {
  SkipChars(Blanks);
  tokenStart_ = Offset();
  if (AtEof()) QuitAt(tokenStart_, PresentationError, kNoNumber);
  ShortString token = ReadToken(CharSet{}, Blanks);
  std::optional<std::int32_t> value = ParseNumber(token);
  if (!value) {
    QuitAt(tokenStart_, PresentationError, kNotANumber, token);
  }
  return *value;
}

std::int16_t InStream::ReadInt16() {
  std::int32_t value = ReadInt32();
  if (value < INT16_MIN || value > INT16_MAX) QuitAt(tokenStart_, PresentationError, kTooBig);
  return static_cast<std::int16_t>(value);
}

}  // namespace checker
