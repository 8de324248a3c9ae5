// The run's state, how it ends, and the checker's own delivery of a verdict:
// the console line, or the result file.
#include "framework/run.h"

#include <cstdint>
#include <iterator>

#include "framework/messages.h"
#include "platform/platform.h"

namespace checker {

namespace {

// The buffers live apart from the streams so that they stay in zeroed memory,
// each on a page of its own: the kernel copies a read fastest to an aligned
// buffer, and wherever the linker put them the copy cost up to 4% more.
struct alignas(4096) Buffer {
  unsigned char bytes[InStream::kBufferSize + InStream::kBufferRoom];
};
Buffer buffers[3];

using platform::Colour;

// Bytes of the contestant's output can reach the comment; on a terminal,
// controls could rewrite or forge the verdict line, so they are shown as "?".
// The table is indexed by byte: 1 marks a byte the console must not receive.
constexpr unsigned char kConsoleUnsafe[256] = {
    /* 00 */ 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 1,
    /* 10 */ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    /* 20 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 30 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 40 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 50 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 60 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 70 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
};

static_assert(std::size(kConsoleUnsafe) == 256, "a row for every byte");

char Safe(char c) { return kConsoleUnsafe[static_cast<unsigned char>(c)] ? '?' : c; }

ShortString ForConsole(std::string_view text) {
  ShortString safe;
  for (char c : text) safe.Append(Safe(c));
  return safe;
}

// The result file's first key, which a verdict of an earlier run also begins with.
constexpr std::string_view kNumberKey = ".Result Number = ";

// Whether `bytes`, a whole file, is a verdict or a part of one and nothing
// more: the number line, with a code of at most three digits, and CR LF; then
// at most the description's line and the comment's, each as a result file
// has it, or the start of one. A log of verdicts, or notes after one, is not.
bool IsAVerdict(std::string_view bytes) {
  if (!bytes.starts_with(kNumberKey)) return false;
  bytes.remove_prefix(kNumberKey.size());
  if (bytes.starts_with('-')) bytes.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < bytes.size() && bytes[digits] >= '0' && bytes[digits] <= '9') ++digits;
  if (digits < 1 || digits > 3 || !bytes.substr(digits).starts_with("\r\n")) return false;
  bytes.remove_prefix(digits + 2);
  for (std::string_view key :
       {std::string_view(".Result Description = "), std::string_view(".Check Comments = ")}) {
    if (bytes.empty()) return true;
    if (!key.starts_with(bytes.substr(0, key.size()))) return false;
    const std::size_t end = bytes.find("\r\n");
    if (end == std::string_view::npos) return true;  // a line cut short, the last
    bytes.remove_prefix(end + 2);
  }
  return bytes.empty();
}

platform::WriteOutcome WriteResultFile(const Verdict& verdict, const Run& run) {
  char bytes[3 * (32 + ShortString::kCapacity)];
  std::size_t n = 0;
  auto put = [&](std::string_view part) {
    for (char c : part) bytes[n++] = c;
  };
  put(kNumberKey);
  put(Decimal(verdict.code));
  put("\r\n.Result Description = ");
  put(verdict.description);
  put("\r\n.Check Comments = ");
  put(verdict.comment);
  put("\r\n");
  // A terminal at the result path is shown the bytes that the console line would be.
  char shown[sizeof bytes];
  for (std::size_t i = 0; i < n; ++i) shown[i] = Safe(bytes[i]);
  return platform::CreateOrRewriteFile(run.resultFileName.path, std::string_view(bytes, n),
                                       std::string_view(shown, n), run.judgedFiles);
}

// One line: the description in its colour, the tone of a failure, then the comment in grey.
void ShowOnConsole(const Verdict& verdict) {
  platform::ConsoleWrite(verdict.colour, ForConsole(verdict.description));
  if (verdict.code == Fail) platform::ConsoleTone(100, 30);
  platform::ConsoleWrite(Colour::LightGrey, ForConsole(Concat(" ", verdict.comment, " \r\n")));
}

}  // namespace

int DeliverToConsoleOrFile(Verdict& verdict, const Run& run) {
  if (run.resultFileName.given) {
    if (verdict.code != Fail) {
      const platform::WriteOutcome written = WriteResultFile(verdict, run);
      if (written == platform::WriteOutcome::Written) return 0;
      // A write that failed left the path as it found it, or took back its own part.
      verdict = Failure(written == platform::WriteOutcome::Locked ? messages::kResultLocked
                                                                  : messages::kNoResultFile,
                        run.resultFileName.text);
    } else {
      // A failed run leaves no verdict at the result path, not even an earlier
      // run's; a file that holds anything else stays as it is.
      platform::RemoveStaleFile(run.resultFileName.path, run.judgedFiles, IsAVerdict);
    }
  }
  ShowOnConsole(verdict);
  return static_cast<std::uint8_t>(verdict.code);
}

Run::Run()
    : inputFile(buffers[0].bytes, *this),
      outputFile(buffers[1].bytes, *this),
      answerFile(buffers[2].bytes, *this) {
  quit = checker::Quit;  // the run of this process, the one Run there is
}

void Run::Begin(Delivery delivery) { delivery_ = delivery; }

void Run::Quit(ResultCode code, const MessageKind& kind, std::string_view text) {
  // Only "ok" reads the rest of the output, where a read error enters Quit
  // again and that inner call ends the run.
  const bool blanksOnly = code != Ok || outputFile.SeekEof();
  const OutputState output{outputFile.Absent(), blanksOnly, blanksOnly ? -1 : outputFile.Offset(),
                           outputFile.Name()};
  facts.text = ShortString(text);
  Verdict verdict = Decide(code, kind, facts, output);
  const int status = delivery_(verdict, *this);
  // A failure leaves the streams as they are.
  if (verdict.code != Fail)
    for (InStream* stream : {&inputFile, &outputFile, &answerFile}) stream->Close();
  platform::ExitProcess(status);
}

void Run::Reset() {
  inputFile.Close();
  outputFile.Close();
  answerFile.Close();
  resultFileName = FileName();
  for (const char*& name : judgedFiles) name = "";
  delivery_ = DeliverToConsoleOrFile;
  allowReadAtEof = false;
  facts = Facts();
}

Run run;

void Quit(ResultCode code, const MessageKind& kind, std::string_view text) {
  run.Quit(code, kind, text);
}

}  // namespace checker
