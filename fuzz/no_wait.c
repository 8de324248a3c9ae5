/* Preloaded while fuzzing: the 30 ms wait of the failure tone would slow every
 * failing run a hundredfold and tells the fuzzer nothing, so it returns at once. */
#define _GNU_SOURCE
#include <time.h>

int nanosleep(const struct timespec* request, struct timespec* remaining) {
  (void)request;
  if (remaining) remaining->tv_sec = remaining->tv_nsec = 0;
  return 0;
}
