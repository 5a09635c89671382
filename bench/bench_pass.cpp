// Runs one tagging pass over a folder with no window: the completion box is
// a hook that returns at once. For benchmarks and for checking the pass
// against other tools.
//
//   fenmarrow_bench DIR   → prints "visited N renamed M failed F"

#include <cstdio>
#include <cstring>
#include <string>

#include "tagging/tagging_pass.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fenmarrow_bench DIR\n");
    return 2;
  }
  const fenmarrow::PassReport report = fenmarrow::RunTaggingPass(fenmarrow::FilePath(argv[1]), {});
  std::printf("visited %d renamed %d failed %zu\n", report.visited, report.renamed,
              report.failures.size());
  return report.base_unreadable ? 1 : 0;
}
