/* Wrong answer: fills each line with as many words as fit, one space apart,
   and states the sum of that layout. The layout is valid and the sum is right,
   but it is not the least: one word per line sums to 0. */
#include <stdio.h>
#include <string.h>

static char layout[1 << 20];

int main(void) {
  int width;
  char word[256];
  size_t used = 0;
  long line = 0, sum = 0;
  if (scanf("%d", &width) != 1) return 1;
  while (scanf("%255s", word) == 1) {
    size_t length = strlen(word);
    if (used + length + 2 >= sizeof layout) return 1;
    if (line > 0 && line + 1 + (long)length <= width) {
      layout[used++] = ' ';
      line += 1;
      sum += 1;
    } else if (line > 0) {
      layout[used++] = '\n';
      line = 0;
    }
    memcpy(layout + used, word, length);
    used += length;
    line += (long)length;
  }
  printf("%ld\n%.*s\n", sum, (int)used, layout);
  return 0;
}
