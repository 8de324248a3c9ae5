// Runs the pairs target on files, outside the fuzzer, as under the sanitizers,
// each input with a deadline of its own:
//   pair_replay [--seeds] <file or directory>...  every input (and the seeds); aborts at a
//                                                 difference
//   pair_replay --write-seeds <directory>         the seeds as files, for the fuzzer
//   pair_replay --show <file> [<directory>]       each implementation's verdict, and the
//                                                 decoded files written to the directory
//   pair_replay --implementations                 those this processor runs, which the
//                                                 target compares, one a line
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/in_memory.h"
#include "fuzz/pairs.h"
#include "tests/support/deadline.h"
#include "tests/support/fixtures.h"

// The fuzz target's entry point, declared here with C linkage so that main can call it without the
// fuzzer's own driver.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;
using namespace checker;

using support::ReadFile;
using support::WriteFile;

// The result is ignored because a difference between implementations aborts inside the target;
// coming back means this input passed.
void Run(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Judges the decoded pair directly instead of calling the target, so a difference does not abort
// and every verdict is printed for comparison.
int Show(const fs::path& input, const char* directory) {
  std::string bytes;
  if (!ReadFile(input, bytes)) {
    std::fprintf(stderr, "cannot read %s\n", input.c_str());
    return 2;
  }
  const pairs::Pair pair =
      pairs::Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::printf("input %zu bytes (named %s), output %zu, answer %zu; %s\n", pair.input.size(),
              pair.inputName.c_str(), pair.output.size(), pair.answer.size(),
              pairs::DescribeReads(pair).c_str());
  // A Test holds the three contents as views and owns none of their bytes, so `pair` has to stay
  // alive until the loop below is done.
  const in_memory::Test test = pairs::TestOf(pair);
  // Judge aborts on an implementation the processor cannot run, hence the test of Runs before each
  // call.
  for (const Implementation implementation : kImplementations)
    if (Runs(implementation))
      std::printf("%.*s: %s", static_cast<int>(NameOf(implementation).size()),
                  NameOf(implementation).data(),
                  in_memory::Describe(in_memory::Judge(test, implementation)).c_str());
  if (directory) {
    const fs::path dir(directory);
    // The names are fixed, whatever input name the pair decoded to; the first write that fails
    // stops the others.
    if (!WriteFile(dir / "input.txt", pair.input) || !WriteFile(dir / "output.txt", pair.output) ||
        !WriteFile(dir / "answer.txt", pair.answer)) {
      std::fprintf(stderr, "cannot write the files to %s\n", directory);
      return 2;
    }
  }
  return 0;
}

}  // namespace

// Each mode needs its exact number of arguments. Otherwise the words fall through to the replay
// loop, where "--show" alone is taken for a file's name. The exit status is 2 when a file cannot
// be read or written, or when nothing was replayed.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--write-seeds") {
    for (const auto& [name, bytes] : pairs::Seeds())
      if (!WriteFile(fs::path(args[1]) / name, bytes)) {
        std::fprintf(stderr, "cannot write %s in %s\n", name.c_str(), args[1].c_str());
        return 2;
      }
    return 0;
  }
  if (args.size() == 1 && args[0] == "--implementations") {
    for (const Implementation implementation : kImplementations)
      if (Runs(implementation))
        std::printf("%.*s\n", static_cast<int>(NameOf(implementation).size()),
                    NameOf(implementation).data());
    return 0;
  }
  if ((args.size() == 2 || args.size() == 3) && args[0] == "--show")
    return Show(args[1], args.size() == 3 ? args[2].c_str() : nullptr);

  std::size_t replayed = 0;
  for (const std::string& arg : args) {
    // Checked for each argument, so it may stand before, between or after the paths.
    if (arg == "--seeds") {
      for (const auto& seed : pairs::Seeds()) {
        support::SetDeadline("the seed " + seed.first);
        Run(seed.second);
        ++replayed;
      }
      continue;
    }
    std::vector<fs::path> files;
    std::error_code error;
    // With the error code this overload does not throw: a path that does not exist counts as no
    // directory, goes on as a file, and is reported when reading it fails.
    if (fs::is_directory(arg, error)) {
      // Only the directory's own regular files are taken; subdirectories are not entered, and the
      // order is whatever the file system gives.
      for (const fs::directory_entry& entry : fs::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(arg);
    }
    for (const fs::path& file : files) {
      std::string bytes;
      if (!ReadFile(file, bytes)) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 2;
      }
      // Printed before the run, so that after an abort the last name on the error stream is the
      // input that caused it.
      std::fprintf(stderr, "%s\n", file.c_str());
      support::SetDeadline(file.string());
      Run(bytes);
      ++replayed;
    }
  }
  support::EndDeadline();
  std::printf("replayed %zu inputs, all implementations agreeing\n", replayed);
  // An empty directory or no arguments replays 0 inputs and gives 2, so a run that tested nothing
  // does not pass for a success.
  return replayed > 0 ? 0 : 2;
}
