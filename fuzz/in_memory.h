// The whole checker run inside another program, on files held in memory, for
// the fuzzer and the tests: the platform under the framework is one of named
// buffers, it keeps what the console and the result file get, and the end of
// a run comes back to the caller instead of ending the process.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/fast/implementation.h"
#include "framework/in_stream.h"
#include "framework/verdict.h"

namespace checker::in_memory {

/// One test: the three files by name and content, and at most how many bytes
/// one read of each returns (a regular file's reads fill the stream's buffer;
/// a pipe's are short).
struct Test {
  Test(std::string_view in, std::string_view out, std::string_view ans,
       std::size_t read = InStream::kBufferSize)
      : input(in), output(out), answer(ans), readSize{read, read, read} {}
  std::string_view input, output, answer;
  std::string inputName = "input.txt", outputName = "output.txt", answerName = "answer.txt";
  /// Which of input, output and answer exist; the others do not open.
  bool exists[3] = {true, true, true};
  /// With a name, the checker is asked for a result file by it.
  std::string resultName;
  /// Of input, output and answer: at most how many bytes the first read
  /// returns (0: as the later ones), and each later read.
  std::size_t firstRead[3] = {}, readSize[3];
  /// Which of input, output and answer can be read again from a place; a pipe cannot.
  bool readAgain[3] = {true, true, true};
  /// Every file read `read` bytes at a time / readable again or not.
  void ReadEach(std::size_t read) { readSize[0] = readSize[1] = readSize[2] = read; }
  void ReadAgain(bool again) { readAgain[0] = readAgain[1] = readAgain[2] = again; }
};

/// What one run showed.
struct Judgement {
  int exitStatus = -1;
  /// The verdict as Quit delivered it.
  int code = -1;
  std::string description;
  int colour = -1;
  std::string comment;
  /// The bytes the console got, as a console that is no terminal shows them,
  /// and whether a tone sounded.
  std::string console;
  bool tone = false;
  /// The result file, when one was written.
  bool resultWritten = false;
  std::string resultFile;
  /// Where the fault lies: the facts the check found, and the jury's lines
  /// that tell them, as the judges' programs show them.
  Facts facts;
  std::vector<std::string> placeLines;
  /// The lines the place names, quoted with carets.
  std::vector<std::string> quoteLines;
  bool operator==(const Judgement&) const = default;
};

/// Judges `test` as the checker does from start-up on, with `implementation`
/// forced (the processor must run it), and leaves that implementation forced.
/// Each run starts afresh, whatever the one before it left.
Judgement Judge(const Test& test, Implementation implementation);

/// The judgement for a report, one field a line, the bytes escaped.
std::string Describe(const Judgement& judgement);

}  // namespace checker::in_memory
