// A small terminal, just enough for the verdict line and Wine's way of drawing it.
#include "tests/screen.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <stdexcept>

namespace harness {

namespace {

// Code page 866 by the C library's own table, independent of the program's.
const std::array<char32_t, 256>& Cp866Table() {
  // The table is filled on the first call and kept for later ones. If the lambda throws, the
  // variable stays uninitialised and the next call tries again.
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> t{};
    iconv_t convert = iconv_open("UTF-32LE", "CP866");
    if (convert == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP866 in iconv");
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      unsigned char out[4] = {};
      char* inp = &in;
      char* outp = reinterpret_cast<char*>(out);
      std::size_t inLeft = 1, outLeft = 4;
      if (iconv(convert, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1))
        throw std::runtime_error("CP866 byte without a character");
      // The four output bytes are joined low byte first, whatever the host's byte order: byte 0x80
      // comes out as 10 04 00 00 and becomes U+0410. The top byte is widened before its shift so
      // that it cannot overflow an int.
      t[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    }
    iconv_close(convert);
    return t;
  }();
  return table;
}

// The ANSI colour order is red, green, blue; the PC's is blue, green, red.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Draws one stream onto one screen. Step looks at the byte at an index and hands longer units to
// Utf8 or Escape; each returns the index of the next unread byte. Cursor, colours and cells carry
// over from step to step and are never reset, so each stream needs its own Terminal.
class Terminal {
 public:
  explicit Terminal(TextEncoding encoding) : encoding_(encoding) {}

  Screen Run(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && screen_.error.empty();) i = Step(bytes, i);
    return screen_;
  }

 private:
  std::size_t Step(std::string_view bytes, std::size_t i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    switch (byte) {
      case '\x1b':
        return Escape(bytes, i);
      case '\r':
        screen_.column = 0;
        return i + 1;
      case '\n':
        ++screen_.row;
        return i + 1;
      case '\t':
        // Goes to the next multiple of 8, even from a tab stop: column 3 becomes 8, and 8 becomes
        // 16. The cells passed over are not written.
        screen_.column = (screen_.column / 8 + 1) * 8;
        return i + 1;
      case '\b':
        if (screen_.column > 0) --screen_.column;
        return i + 1;
      case '\a':
        screen_.bells.emplace_back(screen_.row, screen_.column);
        return i + 1;
      default:
        break;
    }
    // Only control bytes the switch did not take get here. The test comes before the CP866 table,
    // so such a byte is an error in both encodings and is never drawn.
    if (byte < 0x20 || byte == 0x7f) return Fail("a control byte " + std::to_string(byte));
    if (encoding_ == TextEncoding::Cp866 || byte < 0x80) {
      Put(encoding_ == TextEncoding::Cp866 ? Cp866Table()[byte] : byte);
      return i + 1;
    }
    return Utf8(bytes, i);
  }

  std::size_t Utf8(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // A continuation byte (0x80 to 0xBF) in the lead's place gets length 0 and is refused, as is a
    // character cut off by the end of the stream.
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > bytes.size()) return Fail("malformed UTF-8");
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // D0 90 gives 0x10, then 0x10 << 6 | 0x10, which is U+0410.
    char32_t c = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return Fail("malformed UTF-8");
      c = (c << 6) | (next & 0x3F);
    }
    Put(c);
    return i + length;
  }

  std::size_t Escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return Fail("an escape that is no CSI");
    std::size_t at = i + 2;
    const bool privateMode = at < bytes.size() && bytes[at] == '?';
    if (privateMode) ++at;
    std::vector<int> params;
    std::string digits;
    for (; at < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[at])) || bytes[at] == ';');
         ++at) {
      if (bytes[at] == ';') {
        // A parameter left out counts as 0, so ";5" gives 0 and 5.
        params.push_back(digits.empty() ? 0 : std::stoi(digits));
        digits.clear();
      } else {
        digits += bytes[at];
      }
    }
    if (at >= bytes.size()) return Fail("an unfinished CSI");
    // The last parameter has no semicolon to close it. With neither digits nor semicolons the list
    // stays empty, which Colours and the erase both accept as 0.
    if (!digits.empty() || !params.empty())
      params.push_back(digits.empty() ? 0 : std::stoi(digits));
    const char final = bytes[at];
    const std::string sequence(bytes.substr(i + 1, at - i));
    // For cursor moves a missing or zero parameter means 1: "[A" goes up one row, "[H" goes to row
    // 0, column 0, and "[3;5H" to row 2, column 4, since the screen counts from 0.
    auto count = [&](std::size_t k) { return params.size() > k && params[k] > 0 ? params[k] : 1; };
    if (privateMode) {
      // Showing or hiding the cursor leaves no trace on the screen, so it is read and skipped.
      if (params == std::vector<int>{25} && (final == 'h' || final == 'l')) return at + 1;
      return Fail("the private sequence " + sequence);
    }
    switch (final) {
      case 'm':
        return Colours(params) ? at + 1 : Fail("the colours " + sequence);
      case 'K':
        // Only the erase from the cursor to the right is drawn; modes 1 and 2 are errors.
        if (!params.empty() && params[0] != 0) return Fail("the erase " + sequence);
        EraseLine();
        return at + 1;
      case 'A':
        screen_.row = std::max(0, screen_.row - count(0));
        return at + 1;
      case 'B':
        screen_.row += count(0);
        return at + 1;
      case 'C':
        screen_.column += count(0);
        return at + 1;
      case 'D':
        screen_.column = std::max(0, screen_.column - count(0));
        return at + 1;
      case 'H':
        screen_.row = count(0) - 1;
        screen_.column = count(1) - 1;
        return at + 1;
      default:
        return Fail("the sequence " + sequence);
    }
  }

  // Taken by value so that an empty list can become the single 0 that resets both colours.
  // Parameters apply from left to right: "0;91" first sets 7 on 0, then foreground 8 + 4 = 12.
  bool Colours(std::vector<int> params) {
    if (params.empty()) params.push_back(0);
    for (int p : params) {
      if (p == 0)
        foreground_ = 7, background_ = 0;
      else if (p >= 30 && p <= 37)
        foreground_ = kPcOfAnsi[p - 30];
      else if (p >= 90 && p <= 97)
        foreground_ = 8 + kPcOfAnsi[p - 90];
      else if (p == 39)
        foreground_ = 7;  // the default: the console's light grey
      else if (p >= 40 && p <= 47)
        background_ = kPcOfAnsi[p - 40];
      else if (p >= 100 && p <= 107)
        background_ = 8 + kPcOfAnsi[p - 100];
      else if (p == 49)
        background_ = 0;
      else
        return false;
    }
    return true;
  }

  // Rows come into being when something is drawn or erased on them, not when the cursor passes.
  // The reference holds only until the next resize of the rows.
  std::vector<Cell>& Row() {
    if (screen_.rows.size() <= static_cast<std::size_t>(screen_.row))
      screen_.rows.resize(screen_.row + 1);
    return screen_.rows[screen_.row];
  }

  void Put(char32_t c) {
    std::vector<Cell>& row = Row();
    // Columns the cursor jumped over become default cells, spaces in 7 on 0.
    if (row.size() <= static_cast<std::size_t>(screen_.column)) row.resize(screen_.column + 1);
    row[screen_.column] = Cell{c, foreground_, background_};
    ++screen_.column;
  }

  // Blanks take the current background, and the cursor stays where it is.
  void EraseLine() {
    std::vector<Cell>& row = Row();
    for (std::size_t k = screen_.column; k < row.size(); ++k) row[k] = Cell{U' ', 7, background_};
  }

  // The returned npos lies past any index, and the error that is set ends the loop in Run.
  std::size_t Fail(const std::string& what) {
    screen_.error = what;
    return std::string::npos;
  }

  TextEncoding encoding_;
  Screen screen_;
  int foreground_ = 7, background_ = 0;
};

std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::string Describe(const Cell& cell) {
  return "'" + Utf8Of(cell.character) + "' in colour " + std::to_string(cell.foreground) + " on " +
         std::to_string(cell.background);
}

}  // namespace

Screen Draw(std::string_view bytes, TextEncoding encoding) { return Terminal(encoding).Run(bytes); }

// Errors come first, because a screen with one was drawn only up to the place that failed. Then
// cells are compared row by row, then bells, then the cursor, and the first mismatch is returned.
std::string Difference(const Screen& shown, const Screen& meant) {
  if (!shown.error.empty()) return "the terminal got " + shown.error;
  if (!meant.error.empty()) return "the expectation holds " + meant.error;
  const std::size_t rows = std::max(shown.rows.size(), meant.rows.size());
  for (std::size_t r = 0; r < rows; ++r) {
    static const std::vector<Cell> kEmpty;
    const auto& a = r < shown.rows.size() ? shown.rows[r] : kEmpty;
    const auto& b = r < meant.rows.size() ? meant.rows[r] : kEmpty;
    for (std::size_t c = 0; c < std::max(a.size(), b.size()); ++c) {
      // A missing cell counts as a default one, so a row that ends early equals one padded with
      // spaces on background 0.
      const Cell x = c < a.size() ? a[c] : Cell{};
      const Cell y = c < b.size() ? b[c] : Cell{};
      const bool same = x.character == y.character && x.background == y.background &&
                        (x.character == U' ' || x.foreground == y.foreground);
      if (!same)
        return "row " + std::to_string(r) + " column " + std::to_string(c) + " shows " +
               Describe(x) + " instead of " + Describe(y);
    }
  }
  // The positions are compared in order, so equal counts with one bell elsewhere also end here.
  if (shown.bells != meant.bells)
    return std::to_string(shown.bells.size()) + " bells rang where " +
           std::to_string(meant.bells.size()) + " should, or elsewhere";
  if (shown.row != meant.row || shown.column != meant.column)
    return "the cursor ends at row " + std::to_string(shown.row) + " column " +
           std::to_string(shown.column) + " instead of row " + std::to_string(meant.row) +
           " column " + std::to_string(meant.column);
  return "";
}

}  // namespace harness
