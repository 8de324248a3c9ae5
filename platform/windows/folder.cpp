// A folder's entries by FindFirstFileW, its identity by its volume and file
// index; a reparse point (a link or a junction) is followed to what it leads to.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/folder.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "platform/windows/wide.h"

namespace checker::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens what `path` leads to, asking for no access, so that no share mode stands in the way.
bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info, DWORD& error) {
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    return false;
  }
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  error = known ? 0 : ::GetLastError();
  ::CloseHandle(handle);
  return known;
}

}  // namespace

bool ListFolder(const std::string& path, FolderListing& listing, std::string& reason) {
  listing = {};
  BY_HANDLE_FILE_INFORMATION info;
  DWORD error = 0;
  if (!Identity(path, info, error)) {
    reason = SystemReason(error);
    return false;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    reason = SystemReason(ERROR_DIRECTORY);
    return false;
  }
  listing.device = info.dwVolumeSerialNumber;
  listing.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(Wide(JoinPath(path, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    // A drive's empty root has not even "." to list.
    if (error == ERROR_FILE_NOT_FOUND) return true;
    reason = SystemReason(error);
    return false;
  }
  do {
    const std::string name = Utf8(found.cFileName);
    if (name == "." || name == "..") continue;
    FolderEntry entry{JoinPath(path, name), name, EntryKind::File, {}};
    DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      entry.linked = true;
      BY_HANDLE_FILE_INFORMATION target;
      if (Identity(entry.path, target, error)) {
        attributes = target.dwFileAttributes;
      } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        entry.kind = EntryKind::Other;
      } else {
        entry.kind = EntryKind::Failed;
        entry.reason = SystemReason(error);
      }
    }
    if (entry.kind == EntryKind::File && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      entry.kind = EntryKind::Folder;
    listing.entries.push_back(std::move(entry));
  } while (::FindNextFileW(search, &found));
  error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    reason = SystemReason(error);
    return false;
  }
  return true;
}

std::string EntryPath(const std::string& path) {
  std::wstring given = Wide(path);
  for (wchar_t& c : given)
    if (c == L'/') c = L'\\';
  if (given.starts_with(L"\\\\?\\") || given.starts_with(L"\\\\.\\")) return path;
  // The full path is put together here, not by the system, which would take
  // "CON.in" for the console: a drive's root, a folder's, or the current one.
  std::wstring full;
  const bool drive = given.size() >= 2 && given[1] == L':';
  if (given.starts_with(L"\\\\") || (drive && given.size() >= 3 && given[2] == L'\\')) {
    full = given;
  } else {
    DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring current(size, L'\0');
    size = ::GetCurrentDirectoryW(size, current.data());
    if (size == 0 || size >= current.size()) return path;
    current.resize(size);
    if (drive) {
      // "C:name" is relative to the current folder only on that drive.
      if (towupper(current[0]) != towupper(given[0])) return path;
      given = given.substr(2);
    }
    if (given.empty() || given[0] != L'\\')
      full = current + L"\\" + given;
    else if (current[1] == L':')
      full = current.substr(0, 2) + given;
    else
      return path;  // rooted on a share: left to the system
  }
  const bool unc = full.starts_with(L"\\\\");
  if (unc) full = L"UNC\\" + full.substr(2);
  // "." and ".." are taken out by hand, as the system would have done.
  std::vector<std::wstring> parts;
  const std::size_t keep = unc ? 3 : 1;  // the server and share, or the drive
  for (std::size_t from = 0; from <= full.size();) {
    std::size_t end = full.find(L'\\', from);
    if (end == std::wstring::npos) end = full.size();
    std::wstring part = full.substr(from, end - from);
    from = end + 1;
    if (part.empty() && !parts.empty()) continue;
    if (part == L"." && parts.size() >= keep) continue;
    if (part == L".." && parts.size() >= keep) {
      if (parts.size() > keep) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::wstring out = L"\\\\?\\";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? L"\\" : L"") + parts[i];
  if (parts.size() == keep) out += L'\\';
  return Utf8(out);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

}  // namespace checker::platform
