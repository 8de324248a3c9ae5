// One of the checker's three input files, read through its own buffer with one
// byte of lookahead; every way a file can run out looks the same: the end mark.
// A stream belongs to a run, which says whether a look at an end is allowed
// and takes the faults it reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "framework/verdict.h"
#include "platform/platform.h"
#include "text/byte_scan.h"
#include "text/char_set.h"
#include "text/contract.h"
#include "text/cp866.h"
#include "text/end_mark.h"
#include "text/short_string.h"

namespace checker {

/// Whose file a stream reads; it decides who is blamed for its faults.
enum class StreamKind : std::uint8_t { Input = 0, Output = 1, Answer = 2 };

/// What a stream needs of the run it belongs to.
struct StreamOwner {
  /// False at start: asking for the lookahead at the end is then the
  /// checker's error. A check that looks at ends freely sets it to true.
  bool allowReadAtEof = false;

  /// Where a stream's faults go: ends the run with a verdict, never returns.
  void (*quit)(ResultCode code, const MessageKind& kind, std::string_view text) = nullptr;

  /// The facts of the fault that ends the run, as its finder tells them before it quits.
  Facts facts;
};

/// Each stream begins a cache line of its own, so that its fields that the
/// hot loops read sit where they sit whatever the size of what comes before
/// it in the run (its facts among them).
class alignas(64) InStream {
 public:
  /// Read size of the stream's buffer.
  static constexpr std::size_t kBufferSize = 128 * 1024;
  /// How many bytes a hot loop may read from any place in a window, its
  /// closing 26 included.
  static constexpr std::size_t kReadAhead = 16;
  static_assert(kReadAhead >= kScanBytes, "the sixteen-byte scans may start anywhere in a window");
  /// Room after the data: the sentinel 26, then the rest of a read ahead from it.
  static constexpr std::size_t kBufferRoom = kReadAhead;

  /// A stream of `owner`, reading through `buffer`; it keeps both for its lifetime.
  InStream(unsigned char (&buffer)[kBufferSize + kBufferRoom], StreamOwner& owner)
      : owner_(&owner), buffer_(buffer), pos_(buffer), end_(buffer) {}
  InStream(const InStream&) = delete;
  InStream& operator=(const InStream&) = delete;

  /// Binds the stream to the file `path` and reads its first byte. An input
  /// or answer file that will not open, for any reason, is a failure of the
  /// test, reported as missing. An output that is there but will not open is
  /// a failure; one that is not there, or is not the contestant's own (one of
  /// `jury`, the opened input and answer, under another name; a link the
  /// judge did not make), reads as empty and is absent. The stream is closed,
  /// or was never opened, before.
  void Open(const char* path, StreamKind kind, std::span<const InStream* const> jury = {});

  /// Closes the file if it is open, and forgets an absent one; closing twice does nothing.
  void Close();

  /// True from an Open that found the file until Close.
  [[nodiscard]] bool IsOpen() const { return opened_; }

  /// Which opening of a file the stream holds: a number that no other Open of
  /// the process gave, so that what was learnt of one file is never taken for another's.
  [[nodiscard]] std::uint64_t Opening() const { return opening_; }

  /// True when the stream is an output that is not there (see Open).
  [[nodiscard]] bool Absent() const { return absent_; }

  /// The file's name as messages show it.
  [[nodiscard]] const ShortString& Name() const { return name_; }

  /// The byte offset in the file of the lookahead, or of where the data ended
  /// at the end; -1 for a stream with no file.
  [[nodiscard]] std::int64_t Offset() const {
    if (!opened_) return -1;
    return bufferStart_ + (pos_ - buffer_) - (AtEof() ? 0 : 1);
  }

  /// The byte offset of `p`, a place in the window before its end mark.
  [[nodiscard]] std::int64_t OffsetOf(const unsigned char* p) const {
    CHECKER_EXPECTS(!AtEof() && InWindow(p) && p != WindowEnd());
    return bufferStart_ + (p - buffer_);
  }

  /// Where the token that ReadInt32 read last began; -1 before one.
  [[nodiscard]] std::int64_t TokenOffset() const { return tokenStart_; }

  /// Reads up to `capacity` bytes from byte `offset` of the file without
  /// moving the stream; -1 where the file cannot be read again so (a pipe).
  std::ptrdiff_t ReadAt(std::int64_t offset, unsigned char* buffer, std::size_t capacity) const;

  /// The lookahead byte, or EofMark at the end (a failure unless allowReadAtEof).
  unsigned char CurChar() {
    if (AtEof() && !owner_->allowReadAtEof) FailReadPastEnd();
    return cur_;
  }

  /// Returns the lookahead and moves on by one byte.
  unsigned char NextChar() {
    unsigned char c = CurChar();
    if (opened_) Advance();
    return c;
  }

  /// True when the stream has no more data.
  bool AtEof() const { return cur_ == EofMark; }

  /// Reports a problem in this stream, a message of `kind` with `text`: with
  /// `code` when it is the contestant's output, as a failure in the test's
  /// file, which the message then names, when it is the input or the answer.
  [[noreturn]] void QuitFor(ResultCode code, const MessageKind& kind,
                            std::string_view text = {}) const;

  /// Consumes bytes while the lookahead is in `set`.
  void SkipChars(const CharSet& set) {
    while (!AtEof() && set.Contains(cur_)) NextChar();
  }

  /// Skips blanks; true when nothing but blanks was left.
  bool SeekEof() {
    SkipChars(Blanks);
    return AtEof();
  }

  /// Skips `skip`, then reads bytes up to the end or a byte in `stop`, which
  /// stays in the lookahead. More than 255 bytes is a presentation error.
  ShortString ReadToken(const CharSet& skip, const CharSet& stop);

  /// Reads a blank-delimited signed 32-bit number (decimal, or "$" and hex).
  std::int32_t ReadInt32();

  /// Reads a signed 32-bit number and requires it to fit in 16 bits.
  std::int16_t ReadInt16();

  // Bulk access for hot loops. The window is the buffered bytes from the
  // lookahead on; it always ends in a byte 26, which is either the end of the
  // data or, where AtBufferEnd says so, only the end of what is buffered, and
  // sixteen bytes may be read from any place in it.

  /// The lookahead's place in the buffer (26s at the end of the data).
  const unsigned char* Window() const { return AtEof() ? kEndOfData : pos_ - 1; }

  /// The end of the window: the 26 after the buffered bytes.
  const unsigned char* WindowEnd() const { return AtEof() ? kEndOfData : end_; }

  /// True when `p` lies in the window, its end included: kReadAhead bytes may be read from it.
  [[nodiscard]] bool InWindow(const unsigned char* p) const {
    return Window() <= p && p <= WindowEnd();
  }

  /// True when `p`, a 26 in the window, marks the end of the buffer only.
  bool AtBufferEnd(const unsigned char* p) const { return p == end_; }

  /// Consumes the window's bytes before `p`, a place in it, so that *p is the
  /// lookahead (refilling the buffer when `p` is its end), and returns the new window.
  const unsigned char* SkipTo(const unsigned char* p) {
    CHECKER_EXPECTS(InWindow(p));
    if (!AtEof()) {
      pos_ = const_cast<unsigned char*>(p);
      Advance();
    }
    return Window();
  }

  /// ReadToken(CharSet{}, Blanks) without copying where it can: a view of the
  /// word in the buffer, or of `spill` when it is long or crosses a refill.
  /// The view is valid until the stream is read again.
  std::string_view ReadWord(ShortString& spill) {
    if (AtEof()) return {};
    const unsigned char* start = pos_ - 1;
    const unsigned char* p = start + FirstOfSixteen(ClassifySixteen(start).low);
    if (p < start + 16 && IsWordEnd(*p) && !AtBufferEnd(p)) {
      SkipTo(p);
      return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start)};
    }
    return ReadWordSlowly(spill);
  }

 private:
  // The buffer ends in a sentinel 26, so one comparison finds both the end of
  // the buffer and a byte 26 in the data.
  void Advance() {
    if (*pos_ != EofMark) {
      cur_ = *pos_++;
      return;
    }
    AdvanceSlowly();
  }
  void AdvanceSlowly();
  // The lookahead of a stream with no more data.
  void MarkEnd() { cur_ = EofMark; }
  // After opening: a space in the lookahead, which the end rule lets pass, is
  // consumed to bring in the file's first byte, or the end mark.
  void LoadFirstByte() {
    cur_ = ' ';
    NextChar();
  }
  std::string_view ReadWordSlowly(ShortString& spill);
  [[noreturn]] void FailReadPastEnd() const;
  [[noreturn]] void Quit(ResultCode code, const MessageKind& kind, std::string_view text) const;
  // QuitFor with the fault placed at `offset` of this file.
  [[noreturn]] void QuitAt(std::int64_t offset, ResultCode code, const MessageKind& kind,
                           std::string_view text = {}) const;

  static constexpr unsigned char kEndOfData[kReadAhead] = {26, 26, 26, 26, 26, 26, 26, 26,
                                                           26, 26, 26, 26, 26, 26, 26, 26};

  StreamOwner* owner_;
  const char* path_ = "";
  ShortString name_;
  StreamKind kind_ = StreamKind::Input;
  unsigned char cur_ = EofMark;
  platform::File file_;
  bool opened_ = false;
  bool absent_ = false;
  bool physicalEnd_ = false;
  std::int64_t bufferStart_ = 0;  // the file's offset of the buffer's first byte
  std::int64_t tokenStart_ = -1;
  unsigned char* buffer_;
  unsigned char* pos_;
  unsigned char* end_;
  std::uint64_t opening_ = 0;  // last, after the fields the hot loops read
};

}  // namespace checker
