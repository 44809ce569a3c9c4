// Ends the test process if a test outlives its time: for tests of waits that
// must not happen (a FIFO opened for writing), so that a fault fails the test
// (killed) instead of hanging the suite.
//
// On Windows there is nothing to watch: the tests that need it are Linux
// only (harness/Host.h), and the watchdog does nothing.
#pragma once
#ifdef _WIN32

namespace tevo::test {

class TWatchdog {
 public:
  explicit TWatchdog(unsigned) {}
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;
};

}  // namespace tevo::test

#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tevo::test {

class TWatchdog {
 public:
  explicit TWatchdog(unsigned seconds) {
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      sleep(seconds);
      kill(parent, SIGKILL);
      _exit(0);
    }
  }
  ~TWatchdog() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace tevo::test
#endif  // !_WIN32
