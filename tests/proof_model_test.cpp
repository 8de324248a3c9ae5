// The folder proof's ranking held to a model of its own: every pair and
// triple of findings, each finding in every place of the folder's order,
// proven by layout-checker-explain --test DIR. The worst is the exit status:
// a broken test or a file with no partner (5), then a test that accepts no
// output (1), then an answer above the minimum (4), then a sound test (0).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

using harness::Launch;
using harness::Outcome;
using harness::RunOptions;
using harness::Workspace;
using std::string;

// One finding: its test's files and its line in a folder's listing, where
// {} stands for the test's path without its extension.
struct Finding {
  int status;
  const char *input, *answer;  // no answer: an input with no partner
  const char* line;
  int rank;  // the higher, the worse
};

const Finding kFindings[] = {
    {0, "10\nab cd\n", "0\n", "{}.in: sound", 0},
    {4, "10\nab cd\n", "1\nab cd\n",
     "{}.in: the answer 1 in {}.ans is above the minimum 0, which one word per line beats", 1},
    {1, "-1\n", "0\n",
     "{}.in: no output can be accepted: W in {}.in is -1, below 0: no line fits, not even an "
     "empty one",
     2},
    {5, "10\nab\n", "zero\n",
     "{}.in: broken: Вместо \"zero\" ожидалось целое число ({}.ans) (“zero” is not an integer in "
     "the test's file)",
     3},
    // Last, so that the triples may leave it out.
    {5, "10\nab\n", nullptr, "{}.in: an input with no answer", 3},
};

string Filled(string text, const string& stem) {
  for (std::size_t at; (at = text.find("{}")) != string::npos;) text.replace(at, 2, stem);
  return text;
}

// The listing of `findings`, in the order of their names, and its total.
string ModelListing(const std::vector<const Finding*>& findings, const string& folder) {
  string listing;
  int proven = 0, orphans = 0, counts[6] = {};
  for (std::size_t i = 0; i < findings.size(); ++i) {
    listing += Filled(findings[i]->line, folder + "/" + std::to_string(i + 1)) + "\n";
    if (findings[i]->answer) {
      ++proven;
      ++counts[findings[i]->status];
    } else {
      ++orphans;
    }
  }
  listing += std::to_string(proven) + (proven == 1 ? " test: " : " tests: ") +
             std::to_string(counts[0]) + " sound, " + std::to_string(counts[4]) +
             " with an answer above the minimum, " + std::to_string(counts[1]) +
             " that accept no output, " + std::to_string(counts[5]) + " broken";
  if (orphans)
    listing +=
        "; " + std::to_string(orphans) + (orphans == 1 ? " file" : " files") + " with no partner";
  return listing + "\n";
}

// Every sequence of two findings, a file with no partner among them, and of
// three of the four exit statuses, so that each pair meets in both orders and
// each finding stands first, between and last.
TEST(ProofModel, TheWorstFindingOfEveryPairAndTripleInEveryOrderIsTheExitStatus) {
  Workspace ws;
  RunOptions options;
  options.terminal = false;
  options.directory = ws.Dir();
  int folders = 0;
  for (const int size : {2, 3}) {
    const int n = size == 2 ? 5 : 4;
    int total = 1;
    for (int i = 0; i < size; ++i) total *= n;
    for (int pick = 0; pick < total; ++pick) {
      std::vector<const Finding*> findings;
      for (int i = 0, rest = pick; i < size; ++i, rest /= n)
        findings.push_back(&kFindings[rest % n]);
      const string folder = "folder" + std::to_string(++folders);
      ASSERT_EQ(mkdir(ws.Path(folder).c_str(), 0755), 0);
      const Finding* worst = findings[0];
      for (std::size_t i = 0; i < findings.size(); ++i) {
        const string stem = folder + "/" + std::to_string(i + 1);
        ws.Write(stem + ".in", findings[i]->input);
        if (findings[i]->answer) ws.Write(stem + ".ans", findings[i]->answer);
        if (findings[i]->rank > worst->rank) worst = findings[i];
      }
      string order;
      for (const Finding* f : findings)
        order += std::to_string(f->status) + (f->answer ? " " : "? ");
      SCOPED_TRACE("findings " + order);
      const Outcome run = Launch(EXPLAIN_EXE, {"--test", folder}, options);
      EXPECT_EQ(run.exitStatus, worst->status);
      EXPECT_EQ(run.standardOutput, ModelListing(findings, folder));
    }
  }
}

}  // namespace
