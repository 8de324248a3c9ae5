// Names on Windows: entries, their spellings, and links in place.
#include "platform/windows/names.h"

#include <string>
#include <string_view>

#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace checker::platform::windows {

namespace {

// A name as Windows takes it: without trailing dots and spaces, in UTF-16.
std::wstring AsWindowsTakesIt(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return Wide(name);
}

}  // namespace

Entry EntryOf(const char* path) {
  const std::string_view whole(path);
  const std::size_t cut = whole.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {".", whole};
  std::string directory(whole.substr(0, cut + 1));
  // The directory keeps its separator, so that the root stays one; "C:" is the drive's current one.
  if (whole[cut] == ':') directory += '.';
  return {directory, whole.substr(cut + 1)};
}

// Whether two paths name one directory entry, whether or not it exists: names
// that the file system takes for one (trailing dots and spaces dropped, case
// folded), in the same directory.
bool SameEntry(const char* a, const char* b) {
  const Entry ea = EntryOf(a), eb = EntryOf(b);
  const std::wstring na = AsWindowsTakesIt(ea.name), nb = AsWindowsTakesIt(eb.name);
  if (::CompareStringOrdinal(na.data(), static_cast<int>(na.size()), nb.data(),
                             static_cast<int>(nb.size()), TRUE) != CSTR_EQUAL)
    return false;
  BY_HANDLE_FILE_INFORMATION da, db;
  return IdentityOf(ea.directory.c_str(), da) && IdentityOf(eb.directory.c_str(), db) &&
         SameFile(da, db);
}

bool IsLink(const char* path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace checker::platform::windows
