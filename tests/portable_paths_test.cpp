// Every path of the repository can be checked out on Windows too, which
// refuses some characters and names in a path that POSIX allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness.h"

namespace {

// Why Windows refuses the path component `name`, or empty where it takes it.
std::string WhyWindowsRefuses(std::string_view name) {
  // Read as unsigned, so the bytes of 0x80 and above in a UTF-8 name do not turn negative and
  // count as control bytes.
  for (unsigned char c : name) {
    if (c < 32) return "a control byte";
    if (std::string_view("<>:\"|?*\\").find(static_cast<char>(c)) != std::string_view::npos)
      return std::string("the character ") + static_cast<char>(c);
  }
  // The whole name is tested, before the extension is cut off; back() needs the check for an empty
  // name.
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return "a trailing dot or space";
  // A device name is reserved with any extension: "nul.txt" is NUL too.
  std::string stem(name.substr(0, name.find('.')));
  // Upper case makes the comparisons below ignore case: "Aux.c" gives the stem "AUX".
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL"})
    if (stem == device) return "the reserved name " + stem;
  // The length is tested first, so stem[3] exists; exactly four characters with a digit from 1 to
  // 9 lets "COM10" and "COM0" through.
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
      stem[3] >= '1' && stem[3] <= '9')
    return "the reserved name " + stem;
  return "";
}

TEST(PortablePaths, WindowsRefusesTheseNames) {
  struct Row {
    const char* name;
    bool refused;
  } rows[] = {
      {"id:000001,time:0", true},
      {"a<b", true},
      {"a>b", true},
      {"say\"hi\"", true},
      {"a|b", true},
      {"why?", true},
      {"star*", true},
      {"back\\slash", true},
      {"tab\there", true},
      {"end.", true},
      {"end ", true},
      {"CON", true},
      {"nul.txt", true},
      {"Aux.c", true},
      {"com1", true},
      {"LPT9.log", true},
      {"COM0", false},
      {"console", false},
      {"COM10", false},
      {"0028fa5ff35cc9b1", false},
      {".clang-format", false},
      {"int32-max", false},
      {"problem.en.tex", false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(!WhyWindowsRefuses(row.name).empty(), row.refused) << row.name;
}

// The tracked paths where the source is a git checkout, every file otherwise.
std::vector<std::string> RepositoryPaths(const std::filesystem::path& root) {
  std::vector<std::string> paths;
  harness::RunOptions options;
  options.terminal = false;
  // The root goes in as $0, so the shell never parses its characters. With -z git ends each path
  // with a NUL and leaves odd characters unquoted, so they reach the check as they are.
  const harness::Outcome git = harness::Launch(
      "/bin/sh", {"-c", "exec git -C \"$0\" ls-files -z 2>/dev/null", root.string()}, options);
  std::string path;
  for (const char c : git.standardOutput) {
    if (c != '\0') {
      path += c;
      continue;
    }
    paths.push_back(path);
    path.clear();
  }
  // A failed git or an empty list falls through to the walk of the directory.
  if (git.exitStatus == 0 && !paths.empty()) return paths;
  paths.clear();
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    // Recursion must be turned off before the loop's ++it, which would otherwise enter the
    // directory. A plain file named "build" is still listed.
    if (it->is_directory() && (name == ".git" || name == "build")) {
      it.disable_recursion_pending();
      continue;
    }
    // Relative to the root, so the directories above it are not judged.
    paths.push_back(fs::relative(it->path(), root).string());
  }
  return paths;
}

TEST(PortablePaths, EveryPathOfTheRepositoryChecksOutOnWindows) {
  const std::vector<std::string> paths = RepositoryPaths(CHECKER_SOURCE_DIR);
  // With no paths the loop below would pass without checking anything.
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    // For "a/b.c", of size 5, the components are [0, 1) and [2, 5); start then becomes 6 and the
    // loop ends.
    for (std::size_t start = 0; start <= path.size();) {
      const std::size_t end = std::min(path.find('/', start), path.size());
      const std::string_view component = std::string_view(path).substr(start, end - start);
      const std::string why = WhyWindowsRefuses(component);
      EXPECT_TRUE(why.empty()) << path << ": " << why;
      start = end + 1;
    }
  }
}

}  // namespace
