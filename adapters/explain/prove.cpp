// The test's two files read as the checker reads them, the finding told, and
// a folder's tests found by the judges' namings, each proven in a process of
// its own, since a broken file ends the run that reads it.
#include "adapters/explain/prove.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "adapters/feedback/feedback.h"
#include "adapters/feedback/place.h"
#include "check/rule/byte_by_byte.h"
#include "check/rule/layout_rule.h"
#include "framework/framework.h"
#include "platform/platform.h"

namespace checker::prove {

namespace {

using std::string;
using std::string_view;

bool oneLine = false;
const char* inputPath = "";

// The finding in Russian, with its English meaning.
constexpr string_view kSound = "Тест корректен: ответ жюри минимален"_cp866;
constexpr string_view kAboveLeast = "Ответ жюри больше минимального: тест некорректен"_cp866;
constexpr string_view kNoOutput = "Ни один вывод не может быть принят: тест некорректен"_cp866;

// A path as given, its control characters as "?".
string Shown(string_view path) {
  string out(path);
  for (char& c : out)
    if (feedback::IsControl(static_cast<unsigned char>(c))) c = '?';
  return out;
}

[[noreturn]] void Tell(Finding finding, const string& lines) {
  std::exit(platform::WriteStandardOutput(lines) ? finding : Broken);
}

// A broken file: the checker's own failure, with its meaning.
int DeliverBroken(Verdict& verdict, const Run& run) {
  const std::vector<string> lines = feedback::JuryLines(verdict);
  string text;
  if (oneLine) {
    text = Shown(inputPath) + ": broken: " + (lines.size() > 1 ? lines[1] : lines[0]) + "\n";
  } else {
    for (const string& line : lines) text += line + "\n";
    for (const string& line : feedback::PlaceLines(verdict, run)) text += line + "\n";
    for (const string& line : feedback::QuoteLines(verdict, run)) text += line + "\n";
  }
  Tell(Broken, text);
}

}  // namespace

void ProveTest(const char* input, const char* answer, bool asOneLine) {
  oneLine = asOneLine;
  inputPath = input;
  run.Begin(DeliverBroken);
  run.judgedFiles[0] = input;
  run.judgedFiles[2] = answer;
  // In the checker's order: the answer's sum first, then W and the words.
  run.inputFile.Open(input, StreamKind::Input);
  run.answerFile.Open(answer, StreamKind::Answer);
  run.allowReadAtEof = true;
  const std::int64_t jury = run.answerFile.ReadInt32();
  const std::int16_t width = run.inputFile.ReadInt16();
  std::int64_t words = 0, tooLong = 0, length = 0, at = -1;
  ShortString spill;
  for (run.inputFile.SkipChars(Blanks); !run.inputFile.AtEof(); run.inputFile.SkipChars(Blanks)) {
    const std::int64_t start = run.inputFile.Offset();
    const string_view word = ByteByByte::ReadWord(run.inputFile, spill);
    ++words;
    if (!tooLong && !LineFits(static_cast<std::int64_t>(word.size()), width)) {
      tooLong = words;
      length = static_cast<std::int64_t>(word.size());
      at = start;
    }
  }

  const string in = Shown(input), ans = Shown(answer), sum = std::to_string(jury);
  const string least = std::to_string(kLeastSum), w = std::to_string(width);
  Finding finding = Sound;
  string russian =
      feedback::Utf8(kSound) + " (the test is sound: the jury's answer is the minimum)";
  string detail = "the answer in " + ans + " is " + sum + ", the minimum: every word of " + in +
                  " fits in W = " + w + ", and one word per line sums to " + least;
  string brief = "sound";
  if (!LineFits(0, width) || tooLong) {
    finding = NoOutput;
    russian = feedback::Utf8(kNoOutput) + " (no output can be accepted: the test is wrong)";
    detail = !LineFits(0, width)
                 ? "W in " + in + " is " + w + ", below 0: no line fits, not even an empty one"
                 : "word " + std::to_string(tooLong) + " of the report in " + in + " is " +
                       std::to_string(length) + " characters long, and W is " + w +
                       ": no line can hold it";
    brief = "no output can be accepted: " + detail;
  } else if (jury < kLeastSum) {
    finding = NoOutput;
    russian = feedback::Utf8(kNoOutput) + " (no output can be accepted: the test is wrong)";
    detail = "the answer in " + ans + " is " + sum + ", below " + least +
             ", and no layout sums below " + least;
    brief = "no output can be accepted: " + detail;
  } else if (jury > kLeastSum) {
    finding = AboveLeast;
    russian = feedback::Utf8(kAboveLeast) +
              " (the jury's answer is above the minimum: the test is wrong)";
    detail = "the answer in " + ans + " is " + sum + ", and the minimum is " + least +
             ": one word per line of " + in + " sums to " + least +
             ", so every contestant who writes that fails the test";
    brief = "the answer " + sum + " in " + ans + " is above the minimum " + least +
            ", which one word per line beats";
  }
  if (oneLine) Tell(finding, in + ": " + brief + "\n");
  string text = russian + "\n" + detail + "\n";
  if (at >= 0) {
    // The word that no line holds, shown where it stands.
    Verdict placed{Fail, {}, platform::Colour::LightRed};
    placed.facts.input = at;
    const std::optional<Location> where = Locate(run.inputFile, at);
    if (where)
      text += "it is at line " + std::to_string(where->line) + ", column " +
              std::to_string(where->column) + " of the input\n";
    for (const string& line : feedback::QuoteLines(placed, run)) text += line + "\n";
  }
  Tell(finding, text);
}

namespace {

namespace fs = std::filesystem;

// A test found in a folder: its input and answer, either of which may be missing.
struct Found {
  fs::path input, answer;
};

// Where the judges keep a test's answer beside its input, and which naming
// a file takes part in: NAME.in or NAME.dat with NAME.ans (Kattis and
// DOMjudge; ejudge's own suffixes), NAME with NAME.a (ejudge's corr_sfx ".a",
// Polygon's packages), and input/inputN.txt with output/outputN.txt (CMS).
void Sort(const fs::path& file, std::map<fs::path, Found>& tests) {
  const string name = file.filename().string(), ext = file.extension().string();
  const fs::path dir = file.parent_path();
  auto cms = [&](string_view role) {
    return dir.filename() == role && name.starts_with(role) && name.ends_with(".txt") &&
           name.size() > role.size() + 4;
  };
  if (ext == ".in" || ext == ".dat") {
    tests[fs::path(file).replace_extension()].input = file;
  } else if (ext == ".ans") {
    tests[fs::path(file).replace_extension()].answer = file;
  } else if (ext == ".a") {
    const fs::path stem = fs::path(file).replace_extension();
    tests[stem].answer = file;
    if (fs::is_regular_file(stem)) tests[stem].input = stem;
  } else if (cms("input")) {
    const string n = name.substr(5, name.size() - 5 - 4);
    tests[dir.parent_path() / ("test " + n)].input = file;
  } else if (cms("output")) {
    const string n = name.substr(6, name.size() - 6 - 4);
    tests[dir.parent_path() / ("test " + n)].answer = file;
  }
}

// The worse of two findings: a broken test, then one that accepts no output,
// then an answer above the minimum.
int Rank(int finding) {
  switch (finding) {
    case Sound:
      return 0;
    case AboveLeast:
      return 1;
    case NoOutput:
      return 2;
    default:
      return 3;
  }
}

// Each test in a process of its own, since a broken file ends the process
// that reads it, as it ends the checker.
int ProveInChild(const Found& test, int (*entry)(int, char**)) {
  const string input = test.input.string(), answer = test.answer.string();
  const char* const args[] = {CHECKER_NAME "-explain", kOneTest, input.c_str(), answer.c_str()};
  const int status = platform::RunAsChild(entry, args);
  return status < 0 ? Broken : status;
}

}  // namespace

int ProveFolder(const char* folder, int (*entry)(int, char**)) {
  // Written as the tests' own lines are, so that every line ends alike.
  bool written = true;
  auto say = [&](const string& line) { written = platform::WriteStandardOutput(line) && written; };
  std::error_code error;
  std::map<fs::path, Found> tests;
  fs::recursive_directory_iterator it(folder, error), end;
  if (error) {
    say(Shown(folder) + ": cannot be read as a folder: " + error.message() + "\n");
    return Broken;
  }
  for (; it != end; it.increment(error)) {
    if (error) break;
    if (it->is_regular_file(error)) Sort(it->path(), tests);
  }
  int worst = Sound, counts[6] = {}, orphans = 0;
  for (const auto& [stem, test] : tests) {
    if (test.input.empty() || test.answer.empty()) {
      if (test.input.empty())
        say(Shown(test.answer.string()) + ": an answer with no input\n");
      else
        say(Shown(test.input.string()) + ": an input with no answer\n");
      ++orphans;
      worst = Broken;
      continue;
    }
    const int finding = ProveInChild(test, entry);
    ++counts[finding == Sound || finding == NoOutput || finding == AboveLeast ? finding : Broken];
    if (Rank(finding) > Rank(worst)) worst = finding;
  }
  const int proven = counts[Sound] + counts[NoOutput] + counts[AboveLeast] + counts[Broken];
  if (proven == 0 && orphans == 0) {
    say(Shown(folder) +
        ": no test found (NAME.in or NAME.dat with NAME.ans, NAME with NAME.a, "
        "input/inputN.txt with output/outputN.txt)\n");
    return Broken;
  }
  using std::to_string;
  string total = to_string(proven) + (proven == 1 ? " test: " : " tests: ") +
                 to_string(counts[Sound]) + " sound, " + to_string(counts[AboveLeast]) +
                 " with an answer above the minimum, " + to_string(counts[NoOutput]) +
                 " that accept no output, " + to_string(counts[Broken]) + " broken";
  if (orphans)
    total += "; " + to_string(orphans) + (orphans == 1 ? " file" : " files") + " with no partner";
  say(total + "\n");
  return written ? worst : Broken;
}

}  // namespace checker::prove
