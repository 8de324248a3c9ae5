/* Accepts (exit 42) a test input of the form the statement gives, and rejects
   (exit 43) anything else: the width W, from 1 to 32767, on the first line;
   then lines of words one space apart, each word 1 to 255 printable ASCII
   characters and no longer than W; no blank line; at least one word; every
   line ended by a line feed. */
#include <stdio.h>

enum { kValid = 42, kInvalid = 43 };

int main(void) {
  long width = 0;
  int c = getchar();
  if (c < '1' || c > '9') return kInvalid;
  while (c >= '0' && c <= '9') {
    width = width * 10 + (c - '0');
    if (width > 32767) return kInvalid;
    c = getchar();
  }
  if (c != '\n') return kInvalid;

  long words = 0, length = 0;
  int previous = '\n';
  while ((c = getchar()) != EOF) {
    if (c > ' ' && c < 127) {
      if (++length > 255 || length > width) return kInvalid;
    } else if (c == ' ' || c == '\n') {
      if (length == 0) return kInvalid; /* a blank that follows no word */
      ++words;
      length = 0;
    } else {
      return kInvalid;
    }
    previous = c;
  }
  if (previous != '\n' || words == 0) return kInvalid;
  return kValid;
}
