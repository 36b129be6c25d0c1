/* vorn-readsum FILE: the floor for reading a table. Reads FILE with read()
   in 1 MiB chunks, sums its bytes, and prints the sum and the seconds taken,
   so that a reader's time can be set beside the time of merely reading the
   file in the same run. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: vorn-readsum FILE\n");
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  static unsigned char buffer[1 << 20];
  uint64_t sum = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      perror(argv[1]);
      return 1;
    }
    if (n == 0) break;
    for (ssize_t k = 0; k < n; ++k) sum += buffer[k];
  }
  close(fd);
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  printf("sum %llu seconds %.4f\n", (unsigned long long)sum, seconds);
  return 0;
}
