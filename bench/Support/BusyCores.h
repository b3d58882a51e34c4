#pragma once

// Spinning processes beside a benchmark, to measure on a loaded machine.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace dantrel::bench {

// Spinning processes, one per busy core, for as long as this lives (and ten
// minutes at most, should the benchmark die first).
class BusyCores {
public:
    explicit BusyCores(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child < 0) {
                throw std::system_error(errno, std::generic_category(), "fork");
            }
            if (child == 0) {
                alarm(600);
                volatile unsigned long spins = 0;
                for (;;) {
                    spins = spins + 1;
                }
            }
            children_.push_back(child);
        }
    }
    ~BusyCores() {
        for (const pid_t child : children_) {
            kill(child, SIGKILL);
        }
        for (const pid_t child : children_) {
            waitpid(child, nullptr, 0);
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<pid_t> children_;
};

} // namespace dantrel::bench
