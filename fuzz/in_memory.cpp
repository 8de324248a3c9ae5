// The checker run inside another program on the platform of named buffers:
// the verdict as the delivery finally sends it out, and what it showed.
#include "fuzz/in_memory.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "adapters/feedback/place.h"
#include "check/check_layout.h"
#include "framework/framework.h"
#include "platform/in_memory.h"

namespace checker {

namespace {

// The delivery is a plain function pointer and can carry no context, so Judge and Watched share
// this one object. Judge clears it, Watched fills in the verdict while the run ends, and Judge
// then adds the exit status and the captured output. Two runs must therefore not overlap.
in_memory::Judgement judgement;

// The checker's own delivery, watched: the verdict is kept as it finally goes out.
int Watched(Verdict& verdict, const Run& run) {
  // The place is told before the delivery, which may write a result file.
  judgement.placeLines = feedback::PlaceLines(verdict, run);
  judgement.quoteLines = feedback::QuoteLines(verdict, run);
  // The delivery takes the verdict by reference and may turn it into a failure, so the fields
  // below are copied only after it returns: an Ok (0) whose result file cannot be written is kept
  // as Fail (5).
  const int status = DeliverToConsoleOrFile(verdict, run);
  judgement.code = verdict.code;
  judgement.description = std::string(verdict.description);
  judgement.colour = static_cast<int>(verdict.colour);
  judgement.comment = std::string(verdict.comment);
  judgement.facts = verdict.facts;
  return status;
}

}  // namespace

namespace in_memory {

// Runs the checker's own start-up and check with Watched as the delivery. The setup has a fixed
// order: force the implementation, reset the run, load the files, and only then StartUp, which
// opens them.
Judgement Judge(const Test& test, Implementation implementation) {
  if (!ForceImplementation(implementation)) {
    std::fprintf(stderr, "this processor does not run the %.*s implementation\n",
                 static_cast<int>(NameOf(implementation).size()), NameOf(implementation).data());
    std::abort();
  }
  // The streams a failure leaves open, and all else the last run set.
  run.Reset();
  // Without this, a run would inherit fields it does not set itself, such as the exit status of
  // the one before.
  judgement = Judgement();
  platform::in_memory::Files files;
  const std::string* names[3] = {&test.inputName, &test.outputName, &test.answerName};
  const std::string_view contents[3] = {test.input, test.output, test.answer};
  for (int i = 0; i < 3; ++i) {
    files.names[i] = *names[i];
    files.contents[i] = contents[i];
    files.exists[i] = test.exists[i];
    files.firstRead[i] = test.firstRead[i];
    files.readSize[i] = test.readSize[i];
    files.readAgain[i] = test.readAgain[i];
  }
  files.resultName = test.resultName;
  platform::in_memory::Load(files);

  // The pointers borrow the strings of `test`, which outlive the run. Four entries make StartUp
  // count three arguments, and a result name makes it four, the two counts it accepts.
  std::vector<const char*> arguments = {"checker", test.inputName.c_str(), test.outputName.c_str(),
                                        test.answerName.c_str()};
  if (!test.resultName.empty()) arguments.push_back(test.resultName.c_str());
  // Quit never returns; on this platform the end of the process arrives as an exception, from
  // StartUp when a file does not open or from the check itself. The status stays -1 if neither
  // ends the run.
  try {
    StartUp(static_cast<int>(arguments.size()), arguments.data(), Watched);
    CheckLayout();
  } catch (const platform::in_memory::ProcessExit& exit) {
    judgement.exitStatus = exit.status;
  }
  const platform::in_memory::Shown& shown = platform::in_memory::Captured();
  judgement.console = shown.console;
  judgement.tone = shown.tone;
  judgement.resultWritten = shown.resultWritten;
  judgement.resultFile = shown.resultFile;
  return judgement;
}

namespace {

// The backslash is escaped too, as \x5c, so an escape in the report cannot be confused with the
// same characters in the data. A line feed becomes \x0a, which keeps each field on one line.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127 && b != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::string Describe(const Judgement& j) {
  std::string out = "exit status " + std::to_string(j.exitStatus) + ", code " +
                    std::to_string(j.code) + ", colour " + std::to_string(j.colour) +
                    (j.tone ? ", tone" : "") + "\n";
  out += "  description: " + Escaped(j.description) + "\n";
  out += "  comment: " + Escaped(j.comment) + "\n";
  out += "  console: " + Escaped(j.console) + "\n";
  if (j.resultWritten) out += "  result file: " + Escaped(j.resultFile) + "\n";
  const Facts& p = j.facts;
  out += "  facts: output " + std::to_string(p.output) + ", input " + std::to_string(p.input);
  if (p.outputText) out += ", output text " + Escaped(*p.outputText);
  if (p.inputText) out += ", input text " + Escaped(*p.inputText);
  // Only the values present are printed, so a measured 0 shows as "measured 0" and differs from no
  // measurement.
  const std::pair<const char*, std::optional<std::int64_t>> values[] = {{"stated", p.stated},
                                                                        {"measured", p.measured},
                                                                        {"jury", p.jury},
                                                                        {"length", p.length},
                                                                        {"limit", p.limit}};
  for (const auto& [name, value] : values)
    if (value) out += std::string(", ") + name + " " + std::to_string(*value);
  out += "\n";
  for (const std::string& line : j.placeLines) out += "  place line: " + Escaped(line) + "\n";
  for (const std::string& line : j.quoteLines) out += "  quote line: " + Escaped(line) + "\n";
  return out;
}

}  // namespace in_memory

}  // namespace checker
