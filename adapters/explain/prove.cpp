// The test's two files read as the checker reads them, the finding told, and
// a folder's tests found by the judges' namings, each proven in a process of
// its own, since a broken file ends the run that reads it.
#include "adapters/explain/prove.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/feedback/feedback.h"
#include "adapters/feedback/place.h"
#include "check/rule/byte_by_byte.h"
#include "check/rule/layout_rule.h"
#include "framework/framework.h"
#include "platform/child.h"
#include "platform/folder.h"
#include "platform/platform.h"

namespace checker::prove {

namespace {

using std::string;
using std::string_view;

bool oneLine = false;
const char* inputPath = "";
// Each file's path as opened, with its path as given, which the messages name.
std::pair<string, string> entries[2];

// The finding in Russian, with its English meaning.
constexpr string_view kSound = "Тест корректен: ответ жюри минимален"_cp866;
constexpr string_view kAboveLeast = "Ответ жюри больше минимального: тест некорректен"_cp866;
constexpr string_view kNoOutput = "Ни один вывод не может быть принят: тест некорректен"_cp866;

// A path as given, each control character as "?": C0 and DEL, C1 in UTF-8
// or as a stray byte, and the marks that turn a line's direction, since a
// folder from elsewhere may name its files to steer the jury's terminal.
string Shown(string_view path) {
  const auto steers = [](char32_t c) {
    return feedback::IsControl(c) || (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
  };
  string out;
  for (std::size_t at = 0; at < path.size();) {
    const auto lead = static_cast<unsigned char>(path[at]);
    const std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    bool whole = length == 1 || at + length <= path.size();
    for (std::size_t i = 1; whole && i < length; ++i) {
      const auto next = static_cast<unsigned char>(path[at + i]);
      whole = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // A byte of no whole character stands alone, and 0x80 to 0x9F then as C1.
    const std::size_t taken = whole ? length : 1;
    if (!whole) c = lead;
    if (steers(c))
      out += '?';
    else
      out.append(path.substr(at, taken));
    at += taken;
  }
  return out;
}

// A finding no one can read is no proof. A test's one line goes to the
// folder's proof, which asks that of its own standard output.
[[noreturn]] void Tell(Finding finding, const string& lines) {
  const bool read = oneLine || !platform::StandardStreamWasClosed(1);
  std::exit(platform::WriteStandardOutput(lines) && read ? finding : Broken);
}

// A broken file: the checker's own failure, with its meaning.
int DeliverBroken(Verdict& verdict, const Run& run) {
  const std::vector<string> lines = feedback::JuryLines(verdict);
  string text;
  if (oneLine) {
    text = Shown(inputPath) + ": broken: " + (lines.size() > 1 ? lines[1] : lines[0]) + "\n";
    for (const auto& [opened, given] : entries)
      if (const std::size_t at = text.find(Shown(opened)); opened != given && at != string::npos)
        text.replace(at, Shown(opened).size(), Shown(given));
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
  // A listing's entry is opened as the entry it is, never as a device its name spells.
  entries[0] = {asOneLine ? platform::EntryPath(input) : input, input};
  entries[1] = {asOneLine ? platform::EntryPath(answer) : answer, answer};
  run.inputFile.Open(entries[0].first.c_str(), StreamKind::Input);
  run.answerFile.Open(entries[1].first.c_str(), StreamKind::Answer);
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

// Paths ordered folder by folder: a separator sorts before every other byte,
// so that a folder's own files come before a sibling whose name begins like
// the folder's, on every system alike.
bool Before(const string& a, const string& b) {
  const auto key = [](char c) {
    return c == '/' || c == '\\' ? 0 : static_cast<int>(static_cast<unsigned char>(c)) + 1;
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return key(x) < key(y); });
}

// A file met on the walk, with the folder it is in.
struct Met {
  string path, name, folderName, parent;
};

// What a walk under a folder finds: its files, and what it could not read,
// each folder entered once however many links lead to it. Folders reached
// by a link wait until every folder reached without one is entered, so that
// a folder's files stand under its own name (`output`, say), not a link's.
struct Walk {
  std::set<std::pair<std::uint64_t, std::uint64_t>> entered;
  std::vector<Met> files;
  std::vector<std::pair<string, string>> unread;  // a path, and why
  std::vector<Met> linked;                        // folders reached by a link, not yet entered
};

// Enters the folder `path`, named `name` in `parent`; false when it cannot be listed.
bool Enter(const string& path, const string& name, const string& parent, Walk& walk,
           string& reason) {
  platform::FolderListing listing;
  if (!platform::ListFolder(path, listing, reason)) return false;
  if (!walk.entered.insert({listing.device, listing.index}).second) return true;
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const platform::FolderEntry& entry : listing.entries) {
    switch (entry.kind) {
      case platform::EntryKind::File:
        walk.files.push_back({entry.path, entry.name, name, parent});
        break;
      case platform::EntryKind::Folder: {
        string why;
        if (entry.linked)
          walk.linked.push_back({entry.path, entry.name, name, path});
        else if (!Enter(entry.path, entry.name, path, walk, why))
          walk.unread.emplace_back(entry.path, "cannot be read as a folder: " + why);
        break;
      }
      case platform::EntryKind::Failed:
        walk.unread.emplace_back(entry.path, "cannot be read: " + entry.reason);
        break;
      case platform::EntryKind::Other:
        // A test's file may stand here, lost or not a file: left out, it would leave its test out.
        walk.unread.emplace_back(entry.path,
                                 "cannot be read: no file (a link that leads "
                                 "nowhere, a device or a pipe)");
        break;
    }
  }
  return true;
}

// The answer that each naming of the judges gives an input, and the inputs
// each answer has: NAME.in or NAME.dat with NAME.ans or, where there is no
// NAME.ans, NAME.a (Kattis and DOMjudge; ejudge's default test_pat with its
// corr_sfx), NAME with NAME.a (ejudge's test_sfx "", Polygon's packages),
// and input/inputN.txt with output/outputN.txt (CMS). Two inputs of one
// answer are two tests.
struct Answer {
  bool found = false;
  std::vector<string> inputs;
};

std::map<string, Answer, decltype(&Before)> Pair(const std::vector<Met>& files) {
  std::map<string, Answer, decltype(&Before)> answers(Before);
  std::set<string> paths;
  for (const Met& file : files) paths.insert(file.path);
  for (const Met& file : files) {
    const string& name = file.name;
    const std::size_t dot = name.rfind('.');
    const string ext = dot != string::npos && dot > 0 ? name.substr(dot) : "";
    const string stem = file.path.substr(0, file.path.size() - ext.size());
    auto cms = [&](string_view role) {
      return file.folderName == role && name.starts_with(role) && name.ends_with(".txt") &&
             name.size() > role.size() + 4;
    };
    if (ext == ".in" || ext == ".dat") {
      const bool a = !paths.contains(stem + ".ans") && paths.contains(stem + ".a");
      answers[stem + (a ? ".a" : ".ans")].inputs.push_back(file.path);
    } else if (ext == ".ans") {
      answers[file.path].found = true;
    } else if (ext == ".a") {
      Answer& answer = answers[file.path];
      answer.found = true;
      if (paths.contains(stem)) answer.inputs.push_back(stem);
    } else if (cms("input")) {
      const string n = name.substr(5, name.size() - 5 - 4);
      const string output = platform::JoinPath(file.parent, "output");
      answers[platform::JoinPath(output, "output" + n + ".txt")].inputs.push_back(file.path);
    } else if (cms("output")) {
      answers[file.path].found = true;
    }
  }
  for (auto& [path, answer] : answers)
    std::sort(answer.inputs.begin(), answer.inputs.end(), Before);
  return answers;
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

// One line of the listing, in its place: a test to prove in a process of its
// own, or a line already known (a file with no partner, what cannot be read).
struct Item {
  string key;
  string input, answer;  // a test, when `line` is empty
  string line;
  bool unread = false;
  bool note = false;  // a word on the tests after it, counted nowhere
};

}  // namespace

int ProveFolder(const char* folder, int (*entry)(int, char**)) {
  platform::PrepareChildren(entry);
  // Written as the tests' own lines are, so that every line ends alike; a
  // listing that reaches no one is a failed write.
  bool written = !platform::StandardStreamWasClosed(1);
  auto say = [&](const string& line) { written = platform::WriteStandardOutput(line) && written; };
  const string root = folder;
  const std::size_t cut = root.find_last_of("/\\", root.find_last_not_of("/\\"));
  const string rootName = root.substr(cut == string::npos ? 0 : cut + 1);
  Walk walk;
  string reason;
  if (!Enter(root, rootName.substr(0, rootName.find_first_of("/\\")),
             cut == string::npos ? "" : root.substr(0, cut), walk, reason)) {
    say(Shown(folder) + ": cannot be read as a folder: " + reason + "\n");
    return Broken;
  }
  for (std::size_t i = 0; i < walk.linked.size(); ++i) {
    const Met link = walk.linked[i];
    string why;
    if (!Enter(link.path, link.name, link.parent, walk, why))
      walk.unread.emplace_back(link.path, "cannot be read as a folder: " + why);
  }
  std::vector<Item> items;
  const auto answers = Pair(walk.files);
  // An input that two namings pair with two answers is two tests of one name.
  std::map<string, std::vector<string>> answersOf;
  for (const auto& [path, answer] : answers)
    if (answer.found)
      for (const string& input : answer.inputs) answersOf[input].push_back(path);
  for (const auto& [path, answer] : answers) {
    if (answer.found)
      for (const string& input : answer.inputs) {
        const std::vector<string>& of = answersOf[input];
        if (of.size() < 2 || of.front() != path) continue;
        string line = Shown(input) + ": an input of " + std::to_string(of.size()) + " answers, ";
        for (std::size_t i = 0; i < of.size(); ++i)
          line += (i == 0 ? "" : i + 1 == of.size() ? " and " : ", ") + Shown(of[i]);
        items.push_back({path, {}, {}, line + ": a line for each, in that order\n", false, true});
      }
    if (!answer.found) {
      for (const string& input : answer.inputs)
        items.push_back({path, {}, {}, Shown(input) + ": an input with no answer\n"});
    } else if (answer.inputs.empty()) {
      items.push_back({path, {}, {}, Shown(path) + ": an answer with no input\n"});
    } else {
      for (const string& input : answer.inputs) items.push_back({path, input, path, {}});
    }
  }
  for (const auto& [path, why] : walk.unread)
    items.push_back({path, {}, {}, Shown(path) + ": " + why + "\n", true});
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return Before(a.key, b.key); });

  int worst = Sound, counts[6] = {}, orphans = 0, unread = 0;
  std::vector<std::vector<string>> runs;
  std::vector<std::size_t> runItem;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].line.empty()) continue;
    runs.push_back({CHECKER_NAME "-explain", kOneTest, items[i].input, items[i].answer});
    runItem.push_back(i);
  }
  // The known lines up to the next test, each in its turn.
  std::size_t shown = 0;
  auto showUpTo = [&](std::size_t end) {
    for (; shown < end; ++shown) {
      const Item& item = items[shown];
      say(item.line);
      if (item.note) continue;
      ++(item.unread ? unread : orphans);
      worst = Broken;
    }
  };
  // Each test's own line reaches standard output just before its end is told here.
  showUpTo(runItem.empty() ? items.size() : runItem[0]);
  platform::RunChildren(entry, runs, [&](std::size_t run, const platform::ChildEnd& end) {
    const Item& item = items[runItem[run]];
    int finding = end.status;
    if (end.status < 0) {
      say(Shown(item.input) + ": cannot be proven: " + end.reason + "\n");
      finding = Broken;
    } else if (finding != Sound && finding != NoOutput && finding != AboveLeast &&
               finding != Broken) {
      say(Shown(item.input) + ": cannot be proven: its process ended with status " +
          std::to_string(end.status) + "\n");
      finding = Broken;
    } else if (!end.wrote) {
      say(Shown(item.input) + ": cannot be proven: its process wrote no finding\n");
      finding = Broken;
    }
    ++counts[finding];
    if (Rank(finding) > Rank(worst)) worst = finding;
    shown = runItem[run] + 1;
    showUpTo(run + 1 < runItem.size() ? runItem[run + 1] : items.size());
  });
  showUpTo(items.size());
  counts[Broken] += unread;
  const int proven = counts[Sound] + counts[NoOutput] + counts[AboveLeast] + counts[Broken];
  if (proven == 0 && orphans == 0) {
    say(Shown(folder) +
        ": no test found (NAME.in or NAME.dat with NAME.ans or NAME.a, NAME with NAME.a, "
        "and input/inputN.txt with output/outputN.txt)\n");
    return Broken;
  }
  using std::to_string;
  string total = to_string(proven) + (proven == 1 ? " test: " : " tests: ") +
                 to_string(counts[Sound]) + " sound, " + to_string(counts[AboveLeast]) +
                 " with an answer above the minimum, " + to_string(counts[NoOutput]) +
                 " that accept no output, " + to_string(counts[Broken]) + " broken";
  if (unread) total += ", " + to_string(unread) + " of them unreadable";
  if (orphans)
    total += "; " + to_string(orphans) + (orphans == 1 ? " file" : " files") + " with no partner";
  say(total + "\n");
  return written ? worst : Broken;
}

}  // namespace checker::prove
