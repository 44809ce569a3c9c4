// Scanner benchmark: generates a large source of typical assembler lines,
// then scans every item of it several times, as the passes do, and prints
// lines and items per second of the best pass.
// It also counts heap allocations during a pass, which should stay near zero.
//   lexer_bench [lines] [passes]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "driver/Assembler.h"
#include "lexer/Parser.h"

namespace {

// Heap allocations made by this process (the benchmark's own instrument).
long& AllocationCount() {
  static long count = 0;
  return count;
}

}  // namespace

void* operator new(std::size_t n) {
  ++AllocationCount();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A deterministic mix of labels, instructions, numbers in every syntax,
// strings, data lists and comments.
std::string Corpus(long lines) {
  static const char* const kLines[] = {
      "start:  ld hl,$4000        ; screen",
      "        ld de,#5800",
      "        ld bc,0x1800",
      "loop_%d: ld a,(ix+5)",
      "        add a,%%1010_0101",
      "        cp 0FFh",
      "        jr nz,loop_%d",
      "        djnz loop_%d",
      "        db \"Hello, world\",13,10,0",
      "        dw table_%d+2*3, 1_000, 'AB'",
      "        ex af,af'",
      "table_%d: defb 1,2,3,4,5,6,7,8",
      "        ld (iy-2),b : inc hl : dec de",
      "        out (0FEh),a // border",
      "value_%d equ (start + 100) << 2",
      "",
      "        push af : push bc : push de : push hl",
      "        call nz,sub_%d",
      "        ret",
  };
  const long n = sizeof kLines / sizeof kLines[0];
  std::string text;
  char buf[160];
  for (long i = 0; i < lines; ++i) {
    std::snprintf(buf, sizeof buf, kLines[i % n], static_cast<int>(i / n));
    text += buf;
    text += '\n';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 500000;
  const int passes = argc > 2 ? std::atoi(argv[2]) : 5;
  char dirTemplate[] = "/tmp/tevo-bench-XXXXXX";
  if (!mkdtemp(dirTemplate)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dirTemplate;
  const std::string file = dir + "/corpus.asm";
  {
    std::ofstream f(file, std::ios::binary);
    f << Corpus(lines);
  }
  std::ostringstream out, err;
  tevo::TAssembler ctx(out, err, dir);
  tevo::TLexer lex(ctx.Msg, ctx.Pass, ctx.Files, ctx.Machine, ctx.Watch);
  lex.Keywords.Build();
  ctx.Files.Clear();
  ctx.Files.LoadSource("corpus.asm");
  double best = 1e30;
  long items = 0, allocations = 0;
  for (int p = 0; p < passes; ++p) {
    ctx.BeginPass();
    lex.BeginPass(0);
    const long allocBefore = AllocationCount();
    auto t0 = std::chrono::steady_clock::now();
    lex.Restart();
    items = 0;
    do {
      lex.Take();
      ++items;
    } while (lex.Item != tevo::I_Null);
    auto t1 = std::chrono::steady_clock::now();
    allocations = AllocationCount() - allocBefore;
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  std::remove(file.c_str());
  rmdir(dir.c_str());
  std::printf("lexer_bench: %ld lines, %ld items per pass, best of %d passes %.3f s\n", lines, items, passes, best);
  std::printf("lexer_bench: %.0f lines/s, %.0f items/s, %ld heap allocations in the last pass\n", lines / best,
              items / best, allocations);
  return 0;
}
