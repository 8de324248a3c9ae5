// The product's includes point down its layers, and no two of its files
// include each other, directly or round about: a newcomer reads it from the
// bottom up, and each file knows what it may touch. The one call up, the
// delivery of a verdict, is named where the program begins its run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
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

// The product's files given from the source root, each with its text.
std::map<std::string, std::string> ProductTexts(const fs::path& root) {
  std::map<std::string, std::string> texts;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    const std::string path = fs::relative(entry.path(), root).generic_string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp") || LayerOf(path) < 0)
      continue;
    std::ifstream file(entry.path());
    std::ostringstream text;
    text << file.rdbuf();
    texts[path] = text.str();
  }
  return texts;
}

// The last argument of each call of a function that begins the run, in `text`.
std::vector<std::string> DeliveriesPassed(const std::string& text) {
  static const std::regex kCall(
      R"re(\b(StartUp|QuitWithUsage|QuitWithSynopsis|ReadCommandLine|\.Begin)\s*\()re");
  std::vector<std::string> passed;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kCall);
       it != std::sregex_iterator(); ++it) {
    std::size_t depth = 1, at = static_cast<std::size_t>(it->position() + it->length());
    std::size_t lastComma = at;
    for (; at < text.size() && depth > 0; ++at) {
      if (text[at] == '(') ++depth;
      if (text[at] == ')') --depth;
      if (text[at] == ',' && depth == 1) lastComma = at + 1;
    }
    std::string last = text.substr(lastComma, at - 1 - lastComma);
    last.erase(0, last.find_first_not_of(" \n"));
    last.erase(last.find_last_not_of(" \n") + 1);
    if (last.rfind("checker::", 0) == 0) last.erase(0, 9);
    passed.push_back(last);
  }
  return passed;
}

// The deliveries a text passes, as the test below reads them: the last
// argument, whatever the lines and parentheses before it.
TEST(Layering, TheDeliveryPassedIsTheLastArgumentOfEachStart) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"checker::StartUp(argc, argv, checker::DeliverToConsoleOrFile);",
       {"DeliverToConsoleOrFile"}},
      {"QuitWithSynopsis(NAME \"-x <a>, (b)\" \"more\",\n                 Explain);", {"Explain"}},
      {"run.Begin(DeliverBroken); StartUp(4, Of(a, b), Watched);", {"DeliverBroken", "Watched"}},
      {"QuitWithUsage(argv[0], delivery)", {"delivery"}},
      {"Begin(x); run.Reset(); MyStartUp(y);", {}},
  };
  for (const auto& [text, passed] : cases) EXPECT_EQ(DeliveriesPassed(text), passed) << text;
}

// The framework calls up through the delivery alone, and each program names
// the one it begins its run with: the checker's own, or a function of its own
// file. No file but the run's reaches the delivery it holds.
TEST(Layering, EveryRunBeginsWithTheDeliveryItsProgramNames) {
  const std::map<std::string, std::string> texts = ProductTexts(CHECKER_SOURCE_DIR);
  for (const auto& [path, text] : texts) {
    if (path.rfind("framework/run.", 0) != 0) {
      EXPECT_EQ(text.find("delivery_"), std::string::npos) << path << " reaches the run's delivery";
    }
    const bool passesOn =
        path.rfind("framework/startup.", 0) == 0 || path.rfind("framework/run.", 0) == 0;
    for (const std::string& delivery : DeliveriesPassed(text)) {
      if (delivery.find(' ') != std::string::npos) continue;  // a declaration's parameter
      if (passesOn && delivery == "delivery") continue;
      const bool own = std::regex_search(
          text,
          std::regex("\\bint\\s+" + delivery + "\\s*\\(\\s*Verdict&\\s*\\w*\\s*,\\s*const Run&"));
      EXPECT_TRUE(delivery == "DeliverToConsoleOrFile" || own)
          << path << " begins a run with " << delivery
          << ", which is neither the checker's own delivery nor a function of that file";
    }
    // A program of the product judges through the framework; a build tool has no run.
    if (text.find("int main(") != std::string::npos &&
        text.find("#include \"framework/") != std::string::npos) {
      EXPECT_FALSE(DeliveriesPassed(text).empty()) << path << " never begins its run";
    }
  }
}

}  // namespace
