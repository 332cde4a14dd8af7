// A program that answers like the validators do (reads its input, writes one line, exits 0) but
// loses one allocation. Run through the end-to-end runner in sanitizer builds, it shows that the
// leak checker is active for the end-to-end cases: the runner must report LeakSanitizer's output.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
  char buf[256];
  while (read(0, buf, sizeof buf) > 0) {
  }
  char* volatile lost = static_cast<char*>(std::malloc(64));
  std::strcpy(lost, "never freed");
  lost = nullptr;
  std::fputs("answer\n", stdout);
  return 0;
}
