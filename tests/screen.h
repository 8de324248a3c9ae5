// What a terminal shows for a stream of bytes: each character with its colours,
// where the bells rang and where the cursor ended. Two byte streams that show
// the same screen are the same verdict line, whichever bytes drew it; this is
// how the Linux expectations are compared with what Wine's console draws.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harness {

/// One character place: a Unicode character and its PC colours (0 to 15).
struct Cell {
  char32_t character = U' ';
  int foreground = 7;
  int background = 0;
};

struct Screen {
  std::vector<std::vector<Cell>> rows;
  std::vector<std::pair<int, int>> bells;  // row and column of the cursor at each bell
  int row = 0, column = 0;                 // the cursor at the end
  std::string error;                       // what could not be read, if anything
};

/// How the text between the control sequences is encoded.
enum class TextEncoding { Cp866, Utf8 };

/// Draws `bytes` on an empty terminal that is wide enough never to wrap: text,
/// CR, LF (down only, as on a raw terminal), tab, backspace, BEL, and the CSI
/// sequences for colours (SGR), erasing the line (K), cursor moves (A B C D H)
/// and showing the cursor (?25h, ?25l). Anything else sets `error`.
Screen Draw(std::string_view bytes, TextEncoding encoding);

/// Empty when the two screens look the same to a person: the same characters
/// in the same colours (a space by its background alone), the bells at the same
/// places and the cursor in the same place; otherwise the first difference.
std::string Difference(const Screen& shown, const Screen& meant);

}  // namespace harness
