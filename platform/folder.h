// A folder's entries as the system lists them, for walking a tree of tests:
// each entry's kind with its links followed, and the folder's identity, so
// that a walk enters each folder once however many links lead to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace checker::platform {

/// What an entry of a folder is, its links followed.
enum class EntryKind : std::uint8_t {
  File,    ///< a regular file
  Folder,  ///< a folder
  Other,   ///< a device, a pipe, a socket, or a link that leads nowhere
  Failed,  ///< what it is cannot be learned; `reason` says why
};

/// One entry of a folder: its path (the folder's joined to its name), its
/// name alone, its kind and, where that failed, the reason.
struct FolderEntry {
  std::string path, name;
  EntryKind kind = EntryKind::Other;
  std::string reason;
  bool linked = false;  ///< a link (a reparse point on Windows) in the folder, followed for `kind`
};

/// A folder read whole: which folder it is, however it was reached, and its
/// entries, "." and ".." left out, in the order the system gives them.
struct FolderListing {
  std::uint64_t device = 0, index = 0;  ///< one folder has one pair, under every name
  std::vector<FolderEntry> entries;
};

/// Lists the folder `path` names, following links. False, with the system's
/// words for why in `reason`, when it is no folder or cannot be read.
[[nodiscard]] bool ListFolder(const std::string& path, FolderListing& listing, std::string& reason);

/// The path that opens the entry `path` names and nothing else: on Windows
/// the `\\?\` form of its full path, which no device name or wildcard
/// stands in for; on POSIX `path` itself.
[[nodiscard]] std::string EntryPath(const std::string& path);

/// `name` in the folder `folder`, joined with the system's separator.
[[nodiscard]] std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace checker::platform
