/* The reference for the terminal figures of bench/figures.py: the least a
 * terminal program can do. It takes the terminal in raw mode, clears it
 * (its first frame) and writes back every byte typed, one write per read,
 * until 'q'. */
#define _DEFAULT_SOURCE
#include <termios.h>
#include <unistd.h>

int main(void) {
  struct termios saved, raw;
  char buffer[256];
  ssize_t n;
  if (tcgetattr(0, &saved) != 0) return 1;
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  if (write(1, "\033[H\033[2J", 7) != 7) return 1;
  while ((n = read(0, buffer, sizeof buffer)) > 0 && buffer[0] != 'q')
    if (write(1, buffer, (size_t)n) != n) break;
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
