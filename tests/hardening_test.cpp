// The shipped programs carry the usual hardening, read from the built files
// themselves with binutils: position-independent, relocations read-only and
// bound at start (full RELRO), the stack protector in the checker's own
// functions, and fortified library calls wherever the compiler fortifies them.
// What it fortifies is read from a probe compiled with the programs' flags:
// GCC turns the reads of glibc into their checked forms; clang 14 with
// Debian's glibc 2.36 checks the calls it builds in (memcpy and the like) but
// leaves read and pread plain, at _FORTIFY_SOURCE=2 and 3 alike, since glibc's
// wrappers for them fold to the plain call under clang.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

std::string Output(const std::string& tool, const std::vector<std::string>& args) {
  harness::RunOptions options;
  options.terminal = false;
  harness::Outcome run = harness::Launch(tool, args, options);
  EXPECT_EQ(run.exitStatus, 0) << tool << ": " << run.standardError;
  return run.standardOutput;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The symbols of the probe, compiled as the shipped programs are.
const std::string& ProbeSymbols() {
  static const std::string symbols =
      Output("/usr/bin/readelf", {"--syms", "--wide", HARDENING_PROBE});
  return symbols;
}

// The product's own reads, whose checked forms a fortifying compiler calls.
const char* const kReads[] = {"__read_chk", "__pread_chk"};

class Hardening : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!CHECKER_HARDENED) GTEST_SKIP() << "this build is configured without hardening";
  }
};

TEST_P(Hardening, IsReadFromTheBuiltProgram) {
  const std::string program = GetParam();
  const std::string header = Output("/usr/bin/readelf", {"--file-header", "--wide", program});
  EXPECT_TRUE(Has(header, "DYN (Position-Independent Executable file)")) << header;
  const std::string segments = Output("/usr/bin/readelf", {"--program-headers", "--wide", program});
  EXPECT_TRUE(Has(segments, "GNU_RELRO")) << "no read-only relocations";
  const std::string dynamic = Output("/usr/bin/readelf", {"--dynamic", "--wide", program});
  EXPECT_TRUE(Has(dynamic, "BIND_NOW")) << dynamic;
  EXPECT_TRUE(Has(dynamic, "PIE")) << dynamic;

  // The stack guard read in functions of the checker's own (namespace checker).
  const std::string code =
      Output("/usr/bin/objdump", {"--disassemble", "--no-show-raw-insn", program});
  std::size_t guarded = 0;
  std::string function;
  for (std::size_t at = 0; at < code.size();) {
    const std::size_t end = code.find('\n', at);
    const std::string line = code.substr(at, end - at);
    at = end == std::string::npos ? code.size() : end + 1;
    if (!line.empty() && line.back() == ':' && Has(line, " <"))
      function = line;
    else if (Has(line, "%fs:0x28") && Has(function, "_ZN7checker"))
      ++guarded, function.clear();
  }
  EXPECT_GT(guarded, 0u) << "no function of the checker's own has the stack protector";

  // Each read the compiler fortifies goes through its checked form, which
  // nothing else pulls into a program; one it leaves plain is plain here too.
  const std::string symbols = Output("/usr/bin/readelf", {"--syms", "--wide", program});
  for (const char* read : kReads)
    EXPECT_EQ(Has(symbols, read), Has(ProbeSymbols(), read))
        << read << " in the program against the probe, built by " CHECKER_COMPILER;
}

// The flags reach the compiler and it fortifies with them: a copy of unknown
// length into a buffer of known size is checked by GCC and clang alike, and
// GCC checks the reads as well.
TEST(Fortification, TheProgramsFlagsMakeTheCompilerFortify) {
  if (!CHECKER_HARDENED) GTEST_SKIP() << "this build is configured without hardening";
  EXPECT_TRUE(Has(ProbeSymbols(), "__memcpy_chk")) << ProbeSymbols();
  if (std::string(CHECKER_COMPILER) == "GNU") {
    for (const char* read : kReads) EXPECT_TRUE(Has(ProbeSymbols(), read)) << read;
  }
}

std::string ProgramName(const testing::TestParamInfo<const char*>& info) {
  static const char* const kNames[] = {"Checker", "Cms", "Explain"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(ShippedPrograms, Hardening,
                         testing::Values(CHECKER_EXE, CHECKER_CMS_EXE, CHECKER_EXPLAIN_EXE),
                         ProgramName);

}  // namespace
