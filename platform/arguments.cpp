// On Windows the wide command line, split as the C runtime splits it; on
// POSIX the arguments are bytes already, and stay so.
#include "platform/arguments.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/windows/wide.h"
#endif

namespace checker::platform {

void TakeArguments([[maybe_unused]] int& argc, [[maybe_unused]] char**& argv) {
#ifdef _WIN32
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // Without the wide line, the ANSI arguments are all there is.
  if (wide == nullptr) return;
  texts.clear();
  for (int i = 0; i < count; ++i) texts.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  pointers.clear();
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
#endif
}

}  // namespace checker::platform
