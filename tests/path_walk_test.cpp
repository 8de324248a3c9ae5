// The platform's path walk held to the kernel's own: random paths of ".",
// "..", "//", trailing slashes and links (relative and absolute, chained, to
// directories and to files, dangling) through a scratch tree two levels under
// the root, and through the root itself. The output opened for reading must
// be the file the kernel opens by that path, and a result file the one the
// kernel would create or open there, with nothing else in the tree changed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "tests/support/random.h"

namespace {

using checker::platform::File;
using checker::platform::LinkRule;
using checker::platform::OpenOutcome;
using std::string;
using Id = std::pair<dev_t, ino_t>;

// A scratch tree /tmp/walkXXXXXX, the test's working directory its "d"; removed at the end.
class Tree {
 public:
  Tree() {
    char name[] = "/tmp/walkXXXXXX";
    if (!::mkdtemp(name)) std::abort();
    root_ = name;
    base_ = root_.substr(5);
    for (const char* dir : {"d", "d/e"}) ::mkdir(At(dir).c_str(), 0755);
    for (const char* file : {"f", "d/g", "d/e/h"}) Put(file, file);
    const std::pair<const char*, string> links[] = {
        {"ld", "d"},                  // relative, to a directory
        {"la", root_ + "/d/e"},       // absolute, to a directory
        {"lf", "d/g"},                // relative, to a file
        {"lc", "ld/e"},               // chained, through a link
        {"lh", "lf"},                 // chained, to a file
        {"d/up", ".."},               // up a level
        {"d/e/top", "/"},             // absolute, to the root
        {"d/e/tmp", "../../.."},      // relative, up to the root
        {"dang", "d/new1"},           // dangling, relative
        {"d/dang", root_ + "/new2"},  // dangling, absolute
        {"d/e/dangup", "../../new3"},
    };
    for (const auto& [link, target] : links) ::symlink(target.c_str(), At(link).c_str());
    ::getcwd(cwd_, sizeof cwd_);
    if (::chdir(At("d").c_str()) != 0) std::abort();
  }
  ~Tree() {
    if (::chdir(cwd_) != 0) std::abort();
    const string command = "rm -rf '" + root_ + "'";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  [[nodiscard]] string At(const string& name) const { return root_ + "/" + name; }
  [[nodiscard]] const string& Root() const { return root_; }
  [[nodiscard]] const string& Base() const { return base_; }  // the root's name in /tmp
  void Put(const string& name, const string& bytes) const {
    const int fd = ::open(At(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
    ::close(fd);
  }
  // Every entry of the tree by its name, with its identity and, for a file, its bytes.
  [[nodiscard]] std::map<string, std::pair<Id, string>> Entries() const {
    std::map<string, std::pair<Id, string>> entries;
    List("", entries);
    return entries;
  }

 private:
  void List(const string& dir, std::map<string, std::pair<Id, string>>& entries) const {
    DIR* d = ::opendir(At(dir).c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
      const string name = e->d_name;
      if (name == "." || name == "..") continue;
      const string path = dir.empty() ? name : dir + "/" + name;
      struct stat st;
      if (::lstat(At(path).c_str(), &st) != 0) continue;
      string bytes;
      if (S_ISREG(st.st_mode)) {
        char buffer[256];
        const int fd = ::open(At(path).c_str(), O_RDONLY);
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        bytes.assign(buffer, n > 0 ? std::size_t(n) : 0);
      }
      entries[path] = {{st.st_dev, st.st_ino}, bytes};
      if (S_ISDIR(st.st_mode)) List(path, entries);
    }
    ::closedir(d);
  }

  string root_, base_;
  char cwd_[4096] = {};
};

// A random path that mostly resolves: each step is a name the kernel finds
// where the path has led so far (toward the tree from the root or /tmp), "."
// or "..", with now and then a doubled slash, and maybe a trailing one.
string RandomPath(support::SplitMix64& random, const Tree& tree, bool forCreate) {
  string path = random.OneIn(2) ? "/" : "";
  const unsigned steps = random.Between(1, 12);
  for (unsigned step = 0; step < steps; ++step) {
    const string here = path.empty() ? "." : path;
    struct stat st;
    const bool isDir = ::stat(here.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    char resolved[4096];
    const string real = isDir && ::realpath(here.c_str(), resolved) ? resolved : "";
    std::vector<string> names = {".", ".."}, files, all;
    if (real == "/") {
      names.push_back("tmp");
    } else if (real == "/tmp") {
      names.push_back(tree.Base());
    } else if (real.starts_with(tree.Root())) {
      if (DIR* d = ::opendir(real.c_str())) {
        while (const dirent* e = ::readdir(d)) {
          if (e->d_name[0] == '.') continue;
          all.push_back(e->d_name);
          const string name = real + "/" + e->d_name;
          (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? names : files)
              .push_back(e->d_name);
        }
        ::closedir(d);
      }
      // In the order of their names, so that a seed draws the same paths on any file system.
      for (std::vector<string>* list : {&names, &files, &all})
        std::sort(list->begin(), list->end());
      if (forCreate) files.push_back("new");
    } else {
      names.insert(names.end(), {"d", "e", "f", "ld", "lf", "up", "new"});
    }
    if (!path.empty() && path.back() != '/') path += random.OneIn(6) ? "//" : "/";
    // A step mostly leads to a directory, the last one mostly to a file, a
    // link to one or a new one; now and then any name, through a file too.
    if (step + 1 == steps && !files.empty() && !random.OneIn(3))
      path += random.Pick(files);
    else if (!all.empty() && random.OneIn(10))
      path += random.Pick(all);
    else
      path += random.Pick(names);
  }
  if (random.OneIn(6)) path += "/";
  return path;
}

string ErrorOf(int error) { return error == 0 ? "none" : std::to_string(error); }

// The output's rule: the kernel's open of the whole path, every link being
// the user's own; where the kernel finds nothing (or a directory), no file.
TEST(PathWalk, OpensForReadingTheFileTheKernelOpens) {
  const Tree tree;
  support::SplitMix64 random(0x9a71);
  int opened = 0;
  for (int round = 0; round < 5000; ++round) {
    const string path = RandomPath(random, tree, false);
    SCOPED_TRACE("path \"" + path + "\"");
    const int kernel = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    struct stat expected = {};
    const bool kernelOpened =
        kernel >= 0 && ::fstat(kernel, &expected) == 0 && !S_ISDIR(expected.st_mode);
    if (kernel >= 0) ::close(kernel);
    for (const LinkRule rule : {LinkRule::Trusted, LinkRule::Any}) {
      File file;
      const OpenOutcome outcome = checker::platform::OpenForReading(path.c_str(), rule, file);
      ASSERT_EQ(outcome == OpenOutcome::Opened, kernelOpened) << int(rule);
      if (!kernelOpened) {
        EXPECT_EQ(outcome, OpenOutcome::Absent);
        continue;
      }
      struct stat got;
      ASSERT_EQ(::fstat(int(file.handle), &got), 0);
      EXPECT_EQ(got.st_dev, expected.st_dev);
      EXPECT_EQ(got.st_ino, expected.st_ino);
      checker::platform::Close(file);
      opened += rule == LinkRule::Trusted;
    }
  }
  // Most paths lead somewhere, so that the walk is held to the kernel's where it matters.
  EXPECT_GT(opened, 400) << opened;
}

// The result's rule: a missing file is made where the kernel's open would
// create it (a dangling link leading there), an existing one rewritten where
// the kernel opens it, and nothing else in the tree changes; where the
// kernel can neither, the write fails and the tree stays as it was.
TEST(PathWalk, CreatesTheResultWhereTheKernelWould) {
  const Tree tree;
  support::SplitMix64 random(0xc4ea7e);
  const auto before = tree.Entries();
  int made = 0;
  for (int round = 0; round < 3000; ++round) {
    const string path = RandomPath(random, tree, true);
    SCOPED_TRACE("path \"" + path + "\"");
    // The kernel's own create, found in the tree and removed again.
    struct stat existing;
    const bool existed = ::stat(path.c_str(), &existing) == 0;
    const int kernel = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK, 0644);
    const int error = kernel < 0 ? errno : 0;
    struct stat target = {};
    if (kernel >= 0) {
      ::fstat(kernel, &target);
      ::close(kernel);
    }
    string where;
    if (kernel >= 0)
      for (const auto& [name, entry] : tree.Entries())
        if (entry.first == Id{target.st_dev, target.st_ino}) where = name;
    if (kernel >= 0 && !existed) {
      ASSERT_NE(where, "") << "the kernel made a file outside the tree";
      ::unlink(tree.At(where).c_str());
    }
    ASSERT_EQ(tree.Entries(), before);
    const checker::platform::WriteOutcome outcome =
        checker::platform::CreateOrRewriteFile(path.c_str(), "result", "result", {});
    ASSERT_EQ(outcome == checker::platform::WriteOutcome::Written, kernel >= 0)
        << "the kernel's error " << ErrorOf(error);
    auto after = tree.Entries();
    if (kernel >= 0) {
      ASSERT_EQ(after.count(where), 1u);
      EXPECT_EQ(after[where].second, "result");
      if (existed) {
        EXPECT_EQ(after[where].first, (Id{existing.st_dev, existing.st_ino}));
        after[where].second = before.at(where).second;
        tree.Put(where, before.at(where).second);
      } else {
        after.erase(where);
        ::unlink(tree.At(where).c_str());
        ++made;
      }
    }
    // Nothing else was made, changed or left behind.
    EXPECT_EQ(after, before);
    if (after != before) return;
  }
  EXPECT_GT(made, 300) << made;
}

}  // namespace
