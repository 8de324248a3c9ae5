// A folder read through its descriptor, so that its identity and its entries
// are those of one folder even while links change around it.
#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace checker::platform {

bool ListFolder(const std::string& path, FolderListing& listing, std::string& reason) {
  listing = {};
  const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  struct stat status;
  if (descriptor < 0 || fstat(descriptor, &status) != 0) {
    reason = std::strerror(errno);
    if (descriptor >= 0) close(descriptor);
    return false;
  }
  // A folder that may be listed but not searched shows names without files:
  // it is one that cannot be read, as Windows finds it.
  struct stat self;
  if (fstatat(descriptor, ".", &self, 0) != 0) {
    reason = std::strerror(errno);
    close(descriptor);
    return false;
  }
  listing.device = static_cast<std::uint64_t>(status.st_dev);
  listing.index = static_cast<std::uint64_t>(status.st_ino);
  DIR* folder = fdopendir(descriptor);
  if (folder == nullptr) {
    reason = std::strerror(errno);
    close(descriptor);
    return false;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(folder);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry found{JoinPath(path, name), name, EntryKind::Other, {}};
    struct stat own;
    found.linked = entry->d_type == DT_UNKNOWN
                       ? fstatat(descriptor, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISLNK(own.st_mode)
                       : entry->d_type == DT_LNK;
    struct stat target;
    if (fstatat(descriptor, entry->d_name, &target, 0) == 0) {
      found.kind = S_ISREG(target.st_mode)   ? EntryKind::File
                   : S_ISDIR(target.st_mode) ? EntryKind::Folder
                                             : EntryKind::Other;
    } else if (errno != ENOENT) {
      // A dangling link is no file; anything else keeps the entry from being known.
      found.kind = EntryKind::Failed;
      found.reason = std::strerror(errno);
    }
    listing.entries.push_back(std::move(found));
  }
  const int error = errno;
  closedir(folder);
  if (error != 0) {
    reason = std::strerror(error);
    return false;
  }
  return true;
}

std::string EntryPath(const std::string& path) { return path; }

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace checker::platform
