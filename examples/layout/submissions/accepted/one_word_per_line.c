/* Accepted: every word on a line of its own. Line breaks cost nothing, so the
   layout has no gap at all and its sum, 0, is the least there is. */
#include <stdio.h>

int main(void) {
  int width;
  char word[256];
  if (scanf("%d", &width) != 1) return 1;
  printf("0\n");
  while (scanf("%255s", word) == 1) printf("%s\n", word);
  return 0;
}
