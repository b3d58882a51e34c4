// The main of the benchmark programs that need no set-up of their own.

#include "BenchmarkRun.h"

int main(int argc, char** argv) {
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
