// The product's includes point down its layers, and no two of its files
// include each other, directly or round about: a newcomer reads it from the
// bottom up, and each file knows what it may touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layers from the bottom, each by the folder that holds it.
const std::vector<std::string> kLayers = {"text",       "platform", "framework", "check/rule",
                                          "check/fast", "check",    "adapters"};

// The layer of a file given from the source root, or -1 outside the product.
int LayerOf(const std::string& path) {
  int found = -1;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    const std::string& folder = kLayers[i];
    if (path.compare(0, folder.size() + 1, folder + "/") == 0 && folder.size() > longest) {
      found = static_cast<int>(i);
      longest = folder.size();
    }
  }
  return found;
}

// A header and its source are one file of the design.
std::string UnitOf(const std::string& path) { return fs::path(path).replace_extension().string(); }

struct Include {
  std::string from, to;
};

std::vector<Include> ProductIncludes(const fs::path& root) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> includes;
  for (const std::string& layer : kLayers) {
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      const std::string from = fs::relative(entry.path(), root).generic_string();
      if (LayerOf(from) != static_cast<int>(&layer - kLayers.data())) continue;  // a deeper layer's
      std::ifstream file(entry.path());
      std::smatch match;
      for (std::string line; std::getline(file, line);)
        if (std::regex_search(line, match, kInclude)) includes.push_back({from, match[1].str()});
    }
  }
  return includes;
}

TEST(Layering, EveryIncludeOfTheProductPointsDown) {
  const std::vector<Include> includes = ProductIncludes(CHECKER_SOURCE_DIR);
  ASSERT_GT(includes.size(), 30u);
  for (const Include& include : includes) {
    const int from = LayerOf(include.from), to = LayerOf(include.to);
    EXPECT_GE(to, 0) << include.from << " includes " << include.to << ", which is no product file";
    EXPECT_LE(to, from) << include.from << " (" << kLayers[from] << ") includes " << include.to
                        << " (" << (to >= 0 ? kLayers[to] : "?") << "), a layer above it";
  }
}

TEST(Layering, NoFilesIncludeEachOtherEvenRoundAbout) {
  std::map<std::string, std::set<std::string>> edges;
  for (const Include& include : ProductIncludes(CHECKER_SOURCE_DIR)) {
    const std::string from = UnitOf(include.from), to = UnitOf(include.to);
    if (from != to) edges[from].insert(to);
  }
  // Depth first: a unit met again while it is still open closes a cycle.
  std::map<std::string, int> state;  // 1 open, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& unit) {
    state[unit] = 1;
    path.push_back(unit);
    for (const std::string& next : edges[unit]) {
      if (state[next] == 1) {
        std::string cycle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
          cycle += *it + " -> ";
        ADD_FAILURE() << "a cycle: " << cycle << next;
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[unit] = 2;
  };
  for (const auto& [unit, targets] : edges)
    if (state[unit] == 0) visit(unit);
}

}  // namespace
