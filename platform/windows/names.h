// Names on Windows as the result file's rules see them: the entry a path
// names, the spellings Windows takes for one name, and links in place.
#pragma once

#include <string>
#include <string_view>

namespace checker::platform::windows {

/// The directory that holds the entry a path names, and the entry's name.
struct Entry {
  std::string directory;
  std::string_view name;
};

/// The entry `path` names; the directory keeps its separator.
[[nodiscard]] Entry EntryOf(const char* path);

/// Whether two paths name one directory entry, whether or not it exists:
/// names that the file system takes for one (trailing dots and spaces
/// dropped, case folded), in the same directory.
[[nodiscard]] bool SameEntry(const char* a, const char* b);

/// Whether the name as given is itself a link (a reparse point), whose
/// target a failure never removes.
[[nodiscard]] bool IsLink(const char* path);

}  // namespace checker::platform::windows
