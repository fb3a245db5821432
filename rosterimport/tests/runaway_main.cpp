// A stand-in for a reader that a damaged file sends astray, run by the tests
// through the helper runner: it hangs, eats memory, crashes, or answers.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hang") {
    for (;;) ::pause();
  }
  if (mode == "eat") {
    // About 190 MB a second, every page touched, as the looping reader did.
    std::vector<char*> kept;
    for (;;) {
      char* block = new char[16 << 20];
      std::memset(block, 1, 16 << 20);
      kept.push_back(block);
      ::usleep(80000);
    }
  }
  if (mode == "crash") std::raise(SIGSEGV);
  if (mode == "say") {
    std::fputs("表 achievement 已损坏\n", stdout);
    std::fflush(stdout);
    _exit(1);
  }
  if (mode == "noise") {
    // A library that prints blank lines by the hundred thousand before the
    // reader can say why it stopped.
    const std::string blanks(4096, '\n');
    for (int i = 0; i < 50; ++i) std::fwrite(blanks.data(), 1, blanks.size(), stdout);
    std::fputs("表 achievement 的备注已损坏\n\n\n", stdout);
    std::fflush(stdout);
    _exit(1);
  }
  if (mode == "silent") _exit(3);
  _exit(0);
}
