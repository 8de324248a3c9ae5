// A jury's first day: the install and the Debian package as Debian expects
// them, a manual page for every program that reads in any locale, the
// README's set-up run as an ordinary user in a fresh clone, and a clone made
// as Git for Windows makes it, with CR LF line ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

using harness::Launch;
using harness::Outcome;
using harness::RunOptions;
using harness::Workspace;

const std::string kBuild = CHECKER_BUILD_DIR;
const std::string kSource = CHECKER_SOURCE_DIR;
const std::string kName = "layout-checker";

std::string Read(const std::string& path) {
  std::string bytes;
  return harness::ReadFile(path, bytes) ? bytes : "(no file)";
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

RunOptions Detached(double seconds = 60) {
  RunOptions options;
  options.terminal = false;
  options.timeoutSeconds = seconds;
  return options;
}

// Runs a shell command line in `dir`, as `uid` when the tests run as root.
Outcome Shell(const std::string& dir, const std::string& line, RunOptions options) {
  options.directory = dir;
  return Launch("/bin/sh", {"-c", line}, options);
}

// Every entry below `dir` that is no directory (a link to one counts as an
// entry), by its path relative to `dir`; a git repository's own .git left out.
std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> entries;
  for (auto e = fs::recursive_directory_iterator(dir); e != fs::recursive_directory_iterator();
       ++e) {
    if (e->path().filename() == ".git") {
      e.disable_recursion_pending();
    } else if (!e->is_directory() || e->is_symlink()) {
      entries.insert(e->path().lexically_relative(dir).generic_string());
    }
  }
  return entries;
}

// What an install holds below its prefix. The example package's files are
// read from the source, each under its name in either format. The lintian
// overrides are the Debian package's alone.
std::set<std::string> InstalledFiles() {
  const std::string share = "share/" + kName + "/", doc = "share/doc/" + kName + "/";
  std::set<std::string> files = {
      "bin/" + kName,
      "bin/" + kName + "-cms",
      "bin/" + kName + "-explain",
      "lib/" + kName + "/" + kName + "-cms",
      "lib/" + kName + "/" + kName + "-explain",
      doc + "README.md",
      doc + "copyright",
      doc + "changelog.gz",
      doc + "adapters/README.md",
      "share/man/man1/" + kName + ".1.gz",
      "share/man/man1/" + kName + "-cms.1.gz",
      "share/man/man1/" + kName + "-explain.1.gz",
      share + "examples/input.txt",
      share + "examples/output.txt",
      share + "examples/answer.txt",
      share + "cms/checker",
      share + "domjudge/layout-validator.zip",
      share + "ejudge/checker-ejudge",
      share + "ejudge/explain",
      share + "kattis/2023-07/layout/problem.yaml",
  };
  for (const fs::directory_entry& e : fs::directory_iterator(kSource + "/docs"))
    if (e.path().extension() == ".md") files.insert(doc + "docs/" + e.path().filename().string());
  for (const char* validator :
       {"kattis/output_validators/layout", "kattis/layout/output_validators/layout",
        "kattis/2023-07/output_validator/layout", "kattis/2023-07/layout/output_validator/layout"})
    for (const char* program : {"run", "build", "explain"})
      files.insert(share + validator + "/" + program);
  for (const std::string& file : Entries(kSource + "/examples/layout")) {
    files.insert(share + "kattis/layout/" + file);
    if (file == "problem.yaml") continue;
    files.insert(share + "kattis/2023-07/layout/" +
                 std::regex_replace(file, std::regex("^problem_statement/"), "statement/"));
  }
  return files;
}

// The links in an install: each to a program in lib/layout-checker, relative.
const std::pair<std::string, std::string> kLinks[] = {
    {"bin/layout-checker-cms", "layout-checker-cms"},
    {"bin/layout-checker-explain", "layout-checker-explain"},
    {"share/layout-checker/cms/checker", "layout-checker-cms"},
    {"share/layout-checker/ejudge/explain", "layout-checker-explain"},
    {"share/layout-checker/kattis/output_validators/layout/explain", "layout-checker-explain"},
    {"share/layout-checker/kattis/layout/output_validators/layout/explain",
     "layout-checker-explain"},
    {"share/layout-checker/kattis/2023-07/output_validator/layout/explain",
     "layout-checker-explain"},
    {"share/layout-checker/kattis/2023-07/layout/output_validator/layout/explain",
     "layout-checker-explain"},
};

// `cmake --install` of the build tree into `prefix`, under a umask that would
// leave every directory to its owner alone.
void Install(const std::string& prefix) {
  Outcome installed = Launch("/bin/sh",
                             {"-c", "umask 077 && exec \"$0\" --install \"$1\" --prefix \"$2\"",
                              CMAKE_EXE, kBuild, prefix},
                             Detached());
  ASSERT_EQ(installed.exitStatus, 0) << installed.standardError;
}

// Every link of a Markdown document that names a file in the install leads to
// one: the documents were installed as they lie in the source.
void ExpectLinksHold(const std::string& root) {
  const std::regex link(R"(\]\(([^)#:\s]+)(#[^)]*)?\))");
  for (const std::string& file : Entries(root)) {
    if (fs::path(file).extension() != ".md") continue;
    const std::string text = Read(root + "/" + file);
    for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m) {
      const fs::path target = fs::path(root + "/" + file).parent_path() / (*m)[1].str();
      EXPECT_TRUE(fs::exists(target)) << file << " links to " << (*m)[1] << ", not installed";
    }
  }
}

// `cmake --install` puts the programs, the documents, the example test and the
// bundles under one prefix, readable by anyone whatever the umask of the one
// who installs. The programs are in lib/layout-checker; bin and the bundles
// link to them, relatively, and every adapter there runs the checker it links to.
TEST(Install, PutsEverythingUnderThePrefixWhereItWorksForAnyUser) {
  Workspace ws;
  const std::string prefix = ws.Path("pre fix");
  Install(prefix);
  EXPECT_EQ(Entries(prefix), InstalledFiles());
  for (const auto& [link, program] : kLinks) {
    SCOPED_TRACE(link);
    const fs::path path = prefix + "/" + link;
    ASSERT_TRUE(fs::is_symlink(path));
    EXPECT_TRUE(fs::read_symlink(path).is_relative());
    EXPECT_EQ(fs::canonical(path), fs::canonical(prefix + "/lib/" + kName + "/" + program));
  }
  EXPECT_TRUE(Read(prefix + "/bin/layout-checker") == Read(CHECKER_EXE));
  EXPECT_TRUE(Read(prefix + "/bin/layout-checker-explain") == Read(CHECKER_EXPLAIN_EXE));
  EXPECT_TRUE(Read(prefix + "/bin/layout-checker-cms") == Read(CHECKER_CMS_EXE));
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(prefix)) {
    if (e.is_symlink()) continue;
    const auto permissions = e.status().permissions();
    EXPECT_EQ(permissions & (fs::perms::others_read | fs::perms::group_read),
              fs::perms::others_read | fs::perms::group_read)
        << e.path();
  }
  ExpectLinksHold(prefix + "/share/doc/" + kName);

  const std::string examples = prefix + "/share/layout-checker/examples/";
  const std::string in = examples + "input.txt", out = examples + "output.txt",
                    ans = examples + "answer.txt";
  RunOptions options = Detached();
  options.uid = getuid() == 0 ? harness::kOrdinaryUser : -1;
  Outcome run = Launch(prefix + "/bin/layout-checker", {in, out, ans}, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "ok  \r\n");
  run = Launch(prefix + "/bin/layout-checker-explain", {in, out, ans}, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, "ok\n");

  for (const char* validator :
       {"kattis/output_validators/layout", "kattis/2023-07/output_validator/layout"}) {
    SCOPED_TRACE(validator);
    const std::string feedback = ws.Path(fs::path(validator).parent_path().filename().string());
    mkdir(feedback.c_str(), 0777);
    chmod(feedback.c_str(), 0777);
    RunOptions fed = options;
    fed.standardInput = out;
    run = Launch(prefix + "/share/layout-checker/" + validator + "/run", {in, ans, feedback}, fed);
    EXPECT_EQ(run.exitStatus, 42) << Read(feedback + "/judgeerror.txt");
    EXPECT_EQ(Read(feedback + "/judgemessage.txt"), "ok\n");
  }

  run = Launch(prefix + "/share/layout-checker/ejudge/checker-ejudge", {in, out, ans}, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "ok\n");

  run = Launch(prefix + "/share/layout-checker/cms/checker", {in, ans, out}, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, "1.0\n");
}

// The package is built by CPack from this build tree, as `cmake --workflow
// --preset package` builds it from the release tree: the same files under
// /usr, the programs stripped but still hardened and nothing compiled under
// /usr/share, a long description, a changelog, the maintainer this build was
// configured with, and lintian finds no error and no warning in it.
TEST(Package, HoldsTheInstallAsDebianExpectsIt) {
  if (!CHECKER_HARDENED || !CHECKER_STATIC)
    GTEST_SKIP() << "the package is made from a static, hardened build, and this one is not";
  Workspace ws;
  Outcome made =
      Launch(CPACK_EXE, {"--config", kBuild + "/CPackConfig.cmake", "-B", ws.Path("package")},
             Detached(240));
  ASSERT_EQ(made.exitStatus, 0) << made.standardOutput << made.standardError;
  std::string deb;
  for (const fs::directory_entry& e : fs::directory_iterator(ws.Path("package")))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << made.standardOutput;
  EXPECT_EQ(fs::path(deb).filename().string().rfind(kName + "_" + CHECKER_VERSION + "_", 0), 0u)
      << deb;

  auto field = [&](const char* name) {
    Outcome shown = Launch("/usr/bin/dpkg-deb", {"--field", deb, name}, Detached());
    EXPECT_EQ(shown.exitStatus, 0) << shown.standardError;
    return shown.standardOutput;
  };
  EXPECT_EQ(field("Maintainer"), std::string(CHECKER_MAINTAINER) + "\n");
  const std::string description = field("Description");
  EXPECT_GE(std::count(description.begin(), description.end(), '\n'), 5) << description;
  EXPECT_LT(description.find('\n'), 80u) << description;

  const std::string root = ws.Path("root");
  ASSERT_EQ(Launch("/usr/bin/dpkg-deb", {"--extract", deb, root}, Detached()).exitStatus, 0);
  std::set<std::string> packaged = InstalledFiles();
  packaged.insert("share/lintian/overrides/" + kName);
  EXPECT_EQ(Entries(root + "/usr"), packaged);
  std::set<std::string> programs;
  for (const std::string& file : Entries(root + "/usr"))
    if (!fs::is_symlink(root + "/usr/" + file) && Read(root + "/usr/" + file)
                                                          .rfind("\x7f"
                                                                 "ELF",
                                                                 0) == 0)
      programs.insert(file);
  EXPECT_EQ(programs,
            (std::set<std::string>{"bin/layout-checker", "lib/layout-checker/layout-checker-cms",
                                   "lib/layout-checker/layout-checker-explain"}));
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const std::string path = root + "/usr/" + program;
    Outcome sections =
        Launch("/usr/bin/readelf", {"--section-headers", "--wide", path}, Detached());
    EXPECT_FALSE(Has(sections.standardOutput, ".symtab")) << "not stripped";
    Outcome dynamic = Launch("/usr/bin/readelf", {"--dynamic", "--wide", path}, Detached());
    EXPECT_TRUE(Has(dynamic.standardOutput, "BIND_NOW")) << dynamic.standardOutput;
    EXPECT_TRUE(Has(dynamic.standardOutput, "PIE")) << dynamic.standardOutput;
  }

  Outcome changelog =
      Launch("/bin/gzip", {"-dc", root + "/usr/share/doc/layout-checker/changelog.gz"}, Detached());
  EXPECT_EQ(changelog.exitStatus, 0);
  EXPECT_EQ(changelog.standardOutput.rfind(kName + " (" CHECKER_VERSION ") ", 0), 0u)
      << changelog.standardOutput;
  EXPECT_TRUE(Has(changelog.standardOutput, "\n -- " CHECKER_MAINTAINER "  "))
      << changelog.standardOutput;

  if (access("/usr/bin/lintian", X_OK) != 0) SKIP_OR_FAIL("lintian is not installed");
  Outcome linted = Launch("/usr/bin/lintian", {"--fail-on", "error,warning", deb}, Detached(240));
  EXPECT_EQ(linted.exitStatus, 0) << linted.standardOutput << linted.standardError;
  EXPECT_EQ(linted.standardOutput, "");
}

// Each installed program has its page, with the sections a user looks for,
// which mandoc finds clean and man shows without a warning in the C locale,
// where the Russian texts stand in Latin letters beside their English, as well
// as in a UTF-8 one.
TEST(Manuals, EveryProgramHasAPageThatReadsInAnyLocale) {
  if (access("/usr/bin/man", X_OK) != 0) SKIP_OR_FAIL("man is not installed");
  Workspace ws;
  const std::string prefix = ws.Path("prefix");
  Install(prefix);
  for (const fs::directory_entry& e : fs::directory_iterator(prefix + "/bin")) {
    const std::string program = e.path().filename().string();
    SCOPED_TRACE(program);
    const std::string page = prefix + "/share/man/man1/" + program + ".1.gz";
    ASSERT_TRUE(fs::exists(page));
    RunOptions options = Detached();
    options.env = {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"LANG", "C"}};
    Outcome plain = Launch("/usr/bin/man", {"-l", page}, options);
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(plain.standardError, "") << "man in the C locale warns";
    for (const char* part : {"\nEXIT STATUS\n", "\nENVIRONMENT\n", "NO_COLOR", "TERM", "LC_ALL",
                             "LC_CTYPE", "LANG", "bell", "WA Nevernyy otvet", "wrong answer"})
      EXPECT_TRUE(Has(plain.standardOutput, part)) << part << " is not in\n"
                                                   << plain.standardOutput;
    options.env["LC_ALL"] = "C.UTF-8";
    Outcome utf8 = Launch("/usr/bin/man", {"-l", page}, options);
    EXPECT_EQ(utf8.standardError, "");
    EXPECT_TRUE(Has(utf8.standardOutput, "WA Неверный ответ")) << utf8.standardOutput;

    if (access("/usr/bin/mandoc", X_OK) != 0) SKIP_OR_FAIL("mandoc is not installed");
    const std::string source = ws.Write(program + ".1", "");
    Outcome unpacked = Launch("/bin/sh", {"-c", "gzip -dc \"$0\" > \"$1\"", page, source}, options);
    ASSERT_EQ(unpacked.exitStatus, 0);
    Outcome linted = Launch("/usr/bin/mandoc", {"-T", "lint", source}, Detached());
    EXPECT_EQ(linted.exitStatus, 0);
    EXPECT_EQ(linted.standardOutput + linted.standardError, "");
  }
}

// NO_COLOR is stated one way wherever a user reads of it: set and not empty.
TEST(Manuals, TheReadmeThePageAndTheHelpStateNoColorAlike) {
  const std::string readme = Read(kSource + "/README.md");
  EXPECT_TRUE(Has(readme, "`NO_COLOR` is set and not empty")) << "the README";
  EXPECT_TRUE(Has(Read(kSource + "/docs/layout-checker.1"), ".B NO_COLOR\nSet and not empty"))
      << "the manual page";
  Outcome help = Launch(CHECKER_EXE, {"--help"}, Detached());
  EXPECT_TRUE(
      Has(support::Replace(help.standardOutput, "\n", " "), "NO_COLOR is set and not empty"))
      << help.standardOutput;
}

// A text with each run of blanks and line breaks made one space.
std::string Flat(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The namings by which explain finds a folder's tests are one list wherever a
// user reads of them: the README, explain's page, its help, and its line for
// a folder with none.
TEST(Manuals, TheReadmeThePageAndTheHelpListTheSameNamings) {
  const std::string namings =
      "NAME.in or NAME.dat with NAME.ans or NAME.a, NAME with NAME.a, and input/inputN.txt with "
      "output/outputN.txt";
  EXPECT_TRUE(Has(Flat(Read(kSource + "/README.md")), namings)) << "the README";
  EXPECT_TRUE(Has(Flat(Read(kSource + "/docs/layout-checker-explain.1")), namings))
      << "the manual page";
  Outcome help = Launch(CHECKER_EXPLAIN_EXE, {"--help"}, Detached());
  EXPECT_TRUE(Has(Flat(help.standardOutput), namings)) << help.standardOutput;
  Workspace ws;
  mkdir(ws.Path("empty").c_str(), 0755);
  Outcome none = Launch(CHECKER_EXPLAIN_EXE, {"--test", ws.Path("empty")}, Detached());
  EXPECT_EQ(none.exitStatus, 5);
  EXPECT_TRUE(Has(none.standardOutput, "no test found (" + namings + ")")) << none.standardOutput;
}

// Every line of an output is held to W, the last one too though no line break
// ends it, and the README and the manual page say so where they tell the files.
TEST(Manuals, TheReadmeAndThePageSayTheLastLineIsHeldToTheWidth) {
  const std::string said =
      "Every line of the output is held to W, the last one too, whether or not "
      "a line break ends it.";
  EXPECT_TRUE(Has(Flat(Read(kSource + "/README.md")), said)) << "the README";
  const std::string page =
      support::Replace(Read(kSource + "/docs/layout-checker.1"), "\n.IR W ,\n", " W, ");
  EXPECT_TRUE(Has(Flat(page), said)) << "the manual page";
}

// --- The README's set-up, in a fresh clone ---------------------------------

// The indented command lines of a document, in order: those of the section
// under `heading`, or of the whole document where it is empty.
std::vector<std::string> CommandLines(const std::string& path, const std::string& heading) {
  const std::string text = "\n" + Read(path);
  const std::size_t start = heading.empty() ? 0 : text.find("\n" + heading + "\n");
  const std::size_t end = heading.empty() ? text.size() : text.find("\n## ", start + 1);
  std::vector<std::string> lines;
  std::size_t at = start;
  while (at < end && (at = text.find("\n    ", at)) < end) {
    const std::size_t eol = text.find('\n', at + 1);
    lines.push_back(text.substr(at + 5, eol - at - 5));
    at = eol;
  }
  return lines;
}

// A clone of the source's repository (its committed state) in the workspace,
// made with `gitOptions` given to git, owned by `uid` where that is not -1.
std::string Clone(const Workspace& ws, const std::string& name,
                  const std::vector<std::string>& gitOptions, int uid) {
  if (!fs::exists(kSource + "/.git")) return "";
  std::vector<std::string> args = gitOptions;
  for (const char* arg : {"clone", "--quiet", "--no-hardlinks"}) args.push_back(arg);
  args.push_back(kSource);
  args.push_back(ws.Path(name));
  Outcome cloned = Launch("/usr/bin/git", args, Detached(120));
  if (cloned.exitStatus != 0) return "";
  if (uid >= 0 &&
      Launch("/bin/chown", {"-R", std::to_string(uid) + ":" + std::to_string(uid), ws.Path(name)},
             Detached())
              .exitStatus != 0)
    return "";
  return ws.Path(name);
}

// A new user pastes the README's two set-up lines as they stand: the first
// installs the packages with sudo, which only root can run and which needs
// the network, then builds and judges the example as the user; the second
// runs the tests, which are this suite. Here the packages it names must be
// ones apt knows, and the same as the install page's, step by step and in its
// su -c form; the build and the example, the page's two ways of putting the
// command on PATH and the removal of the install into the home, run as an
// ordinary user in a fresh clone, the package's install by apt simulated.
TEST(SetUp, TheReadmesCommandsWorkForAnOrdinaryUserInAFreshClone) {
  std::string why;
  if (!harness::CanRunAsOrdinaryUser(why)) SKIP_OR_FAIL(why);
  const int uid = getuid() == 0 ? harness::kOrdinaryUser : -1;
  const std::vector<std::string> lines = CommandLines(kSource + "/README.md", "## Set-up");
  ASSERT_EQ(lines.size(), 2u) << "the README's set-up is not two command lines";
  EXPECT_EQ(lines[1], "cmake --workflow --preset test");

  // The packages: sudo for both steps, the same list on the install page,
  // alone and in the su -c form.
  const std::string install = "sudo apt-get update && sudo apt-get install -y ";
  const std::string then = " && cmake --preset release";
  ASSERT_EQ(lines[0].rfind(install, 0), 0u) << lines[0];
  const std::size_t built = lines[0].find(then);
  ASSERT_NE(built, std::string::npos) << lines[0];
  const std::string packages = lines[0].substr(install.size(), built - install.size());
  const std::string page = kSource + "/docs/install.md";
  const std::vector<std::string> steps = CommandLines(page, "");
  EXPECT_NE(std::find(steps.begin(), steps.end(), install + packages), steps.end())
      << "the install page names other packages";
  EXPECT_TRUE(Has(Read(page), "`su -c 'apt-get update && apt-get install -y " + packages + "'`"))
      << "the su -c form names other packages";
  std::vector<std::string> known = {"show", "--no-all-versions"};
  const std::regex word(R"(\S+)");
  for (std::sregex_iterator m(packages.begin(), packages.end(), word), end; m != end; ++m)
    known.push_back(m->str());
  EXPECT_EQ(Launch("/usr/bin/apt-cache", known, Detached()).exitStatus, 0) << packages;
  EXPECT_TRUE(Has(Read(kSource + "/README.md"), "not build as root"))
      << "the README warns against building as root";

  Workspace ws;
  const std::string home = ws.Path("home");
  mkdir(home.c_str(), 0755);
  if (uid >= 0 && chown(home.c_str(), uid, uid) != 0) FAIL() << "chown";
  const std::string clone = Clone(ws, "clone", {}, uid);
  if (clone.empty()) SKIP_OR_FAIL("the source tree is no git repository that can be cloned");
  RunOptions user = Detached(600);
  user.uid = uid;
  user.env = {{"HOME", home}};

  // The build and the example, as the user.
  Outcome judged = Shell(clone, lines[0].substr(built + 4), user);
  EXPECT_EQ(judged.exitStatus, 0) << judged.standardOutput << judged.standardError;
  EXPECT_TRUE(Has(judged.standardError, "ok  \r\n")) << judged.standardError;

  // The command on PATH: by the package, its install simulated as the user
  // may, and by an install into the user's home.
  bool packaged = false, homeInstalled = false, removed = false;
  for (const std::string& line : steps) {
    SCOPED_TRACE(line);
    if (Has(line, "sudo apt-get install ./build/release/layout-checker_*.deb")) {
      packaged = true;
      Outcome made =
          Shell(clone, support::Replace(line, "sudo apt-get install", "apt-get install --simulate"),
                user);
      EXPECT_EQ(made.exitStatus, 0) << made.standardOutput << made.standardError;
      EXPECT_TRUE(Has(made.standardOutput, "Inst layout-checker (")) << made.standardOutput;
    } else if (line == "cmake --install build/release --prefix ~/.local") {
      homeInstalled = true;
      // A file of the user's own beside the install's, which its removal keeps.
      Shell(clone, "mkdir -p ~/.local/bin && echo mine > ~/.local/bin/mine", user);
      Outcome installed = Shell(clone, line, user);
      EXPECT_EQ(installed.exitStatus, 0) << installed.standardError;
      RunOptions onPath = user;
      onPath.env["PATH"] = home + "/.local/bin:/usr/bin:/bin";
      Outcome found = Shell(clone, "layout-checker --version", onPath);
      EXPECT_EQ(found.exitStatus, 0) << found.standardError;
      EXPECT_EQ(found.standardOutput, "layout-checker " CHECKER_VERSION "\n");
      found = Shell(clone,
                    "layout-checker-explain examples/input.txt examples/output.txt "
                    "examples/answer.txt",
                    onPath);
      EXPECT_EQ(found.exitStatus, 0) << found.standardError;
      EXPECT_EQ(found.standardOutput, "ok\n");
    } else if (Has(line, "install_manifest.txt")) {
      // After the install: every file and link it wrote goes, and no other.
      removed = homeInstalled;
      Outcome gone = Shell(clone, line, user);
      EXPECT_EQ(gone.exitStatus, 0) << gone.standardError;
      EXPECT_EQ(Entries(home + "/.local"), (std::set<std::string>{"bin/mine"}));
      EXPECT_EQ(Read(home + "/.local/bin/mine"), "mine\n");
    }
  }
  EXPECT_TRUE(packaged) << "no line installs the package with apt-get";
  EXPECT_TRUE(homeInstalled) << "no line installs into ~/.local";
  EXPECT_TRUE(removed) << "no line after the install removes it by its manifest";
}

// The zip's first entry's time as its local header holds it (DOS date and
// time, two-second steps), and the same time of `epoch` in UTC, in one form.
std::string ZipTime(const std::string& zip) {
  if (zip.size() < 14 || zip.rfind("PK\x03\x04", 0) != 0) return "no zip";
  auto half = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(zip[at]) |
                                 static_cast<unsigned char>(zip[at + 1]) << 8);
  };
  const unsigned time = half(10), date = half(12);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
                date >> 5 & 15, date & 31, time >> 11, time >> 5 & 63, (time & 31) * 2);
  return text;
}
std::string UtcTime(std::time_t epoch) {
  std::tm utc{};
  gmtime_r(&epoch, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

// Two builds of one commit, from fresh clones in two places, by two users
// where the tests may run as another, under two umasks, and with every file of
// one clone dated otherwise, make the same DOMjudge zip and the same Debian
// package, byte for byte: every time in them is the commit's date, and no
// owner but root. With SOURCE_DATE_EPOCH set, the time is that one instead.
TEST(Package, TwoBuildsOfOneCommitMakeTheSameBytes) {
  std::string why;
  const int uid = harness::CanRunAsOrdinaryUser(why) && getuid() == 0 ? harness::kOrdinaryUser : -1;
  Workspace ws;
  const std::string one = Clone(ws, "one", {}, -1), other = Clone(ws, "the other place", {}, uid);
  if (one.empty() || other.empty())
    SKIP_OR_FAIL("the source tree is no git repository that can be cloned");
  RunOptions options = Detached(600), otherUser = Detached(600);
  options.unset = otherUser.unset = {"SOURCE_DATE_EPOCH"};
  options.env = otherUser.env = {{"TZ", "UTC"}, {"HOME", ws.Dir()}};
  otherUser.uid = uid;
  const std::string redate =
      "find . -path ./.git -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +";
  ASSERT_EQ(Shell(other, redate, otherUser).exitStatus, 0);
  const std::string package = "cmake --workflow --preset package >/dev/null";
  Outcome made = Shell(one, "umask 022 && " + package, options);
  ASSERT_EQ(made.exitStatus, 0) << made.standardError;
  made = Shell(other, "umask 002 && " + package, otherUser);
  ASSERT_EQ(made.exitStatus, 0) << made.standardError;
  auto deb = [](const std::string& clone) {
    for (const fs::directory_entry& e : fs::directory_iterator(clone + "/build/release"))
      if (e.path().extension() == ".deb") return Read(e.path());
    return std::string();
  };
  const std::string zip = "/build/release/domjudge/layout-validator.zip";
  EXPECT_FALSE(deb(one).empty());
  EXPECT_TRUE(deb(one) == deb(other)) << "the packages differ";
  EXPECT_TRUE(Read(one + zip) == Read(other + zip)) << "the zips differ";

  const Outcome committed = Shell(one, "git log -1 --format=%ct", options);
  ASSERT_EQ(committed.exitStatus, 0);
  const std::time_t commit = std::stoll(committed.standardOutput);
  EXPECT_EQ(ZipTime(Read(one + zip)), UtcTime(commit - commit % 2));
  const auto listed = [&](const std::string& clone) {
    return Shell(clone, "dpkg-deb --contents build/release/*.deb", options).standardOutput;
  };
  EXPECT_TRUE(Has(listed(one), UtcTime(commit).substr(0, 16) + " ./usr/bin/layout-checker\n"))
      << listed(one);

  // The time the caller sets, in a build of the same tree.
  options.unset.clear();
  options.env["SOURCE_DATE_EPOCH"] = "1000000000";
  ASSERT_EQ(Shell(one, package, options).exitStatus, 0);
  EXPECT_EQ(ZipTime(Read(one + zip)), "2001-09-09 01:46:40");
  EXPECT_TRUE(Has(listed(one), "2001-09-09 01:46 ./usr/bin/layout-checker\n")) << listed(one);
}

// --- A clone on Windows -------------------------------------------------------

// Git for Windows clones with core.autocrlf=true. Every file whose bytes
// matter is pinned to LF or to its bytes (.gitattributes), so such a clone
// holds the same bytes as any other: its scripts start, its test data is the
// same. Its bundle scripts, given the built explain, judge as in the build.
TEST(Clone, MadeWithAutocrlfHoldsTheSameBytesAndItsBundlesRun) {
  Workspace ws;
  const std::string windows = Clone(ws, "windows", {"-c", "core.autocrlf=true"}, -1);
  const std::string plain = Clone(ws, "plain", {"-c", "core.autocrlf=false"}, -1);
  if (windows.empty() || plain.empty())
    SKIP_OR_FAIL("the source tree is no git repository that can be cloned");
  const std::set<std::string> files = Entries(plain);
  EXPECT_EQ(Entries(windows), files);
  std::vector<std::string> changed;
  for (const std::string& file : files)
    if (Read(windows + "/" + file) != Read(plain + "/" + file)) changed.push_back(file);
  EXPECT_TRUE(changed.empty()) << changed.size() << " files differ, the first " << changed[0];

  const std::string validator = ws.Path("validator"), ejudge = ws.Path("ejudge");
  for (const std::string& dir : {validator, ejudge}) mkdir(dir.c_str(), 0755);
  const std::string adapters = windows + "/adapters/";
  fs::copy_file(adapters + "problem-package/run", validator + "/run");
  fs::copy_file(adapters + "problem-package/build", validator + "/build");
  fs::copy_file(CHECKER_EXPLAIN_EXE, validator + "/explain");
  fs::copy_file(adapters + "ejudge/checker-ejudge", ejudge + "/checker-ejudge");
  fs::copy_file(CHECKER_EXPLAIN_EXE, ejudge + "/explain");
  for (const std::string& program :
       {validator + "/run", validator + "/build", validator + "/explain",
        ejudge + "/checker-ejudge", ejudge + "/explain"})
    chmod(program.c_str(), 0755);
  Outcome built = Shell(validator, "./build", Detached());
  EXPECT_EQ(built.exitStatus, 0) << built.standardError;

  const std::string examples = windows + "/examples/";
  const std::string in = examples + "input.txt", out = examples + "output.txt",
                    ans = examples + "answer.txt", feedback = ws.Path("feedback");
  mkdir(feedback.c_str(), 0755);
  RunOptions fed = Detached();
  fed.standardInput = out;
  Outcome run = Launch(validator + "/run", {in, ans, feedback}, fed);
  EXPECT_EQ(run.exitStatus, 42) << run.standardError << Read(feedback + "/judgeerror.txt");
  EXPECT_EQ(Read(feedback + "/judgemessage.txt"), "ok\n");
  run = Launch(ejudge + "/checker-ejudge", {in, out, ans}, Detached());
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "ok\n");
}

}  // namespace
