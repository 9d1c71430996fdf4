// plovrin-sandbox: runs the local service until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "sandbox/server/options.h"
#include "sandbox/server/sandbox.h"

using namespace plovrin::sandbox;

namespace {

std::string addressOf(const std::string& host, int port) {
  bool ipv6 = host.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::cerr << "plovrin-sandbox: " << options.error().message()
              << "\nRun plovrin-sandbox --help for the flags.\n";
    // Wrong flags exit with 2, failures to open, seed, bind or serve with 1.
    return 2;
  }
  if (options->help) {
    std::cout << usage();
    return 0;
  }

  // Signals are taken by one thread with sigwait, so that stopping never runs inside a signal
  // handler; every other thread (the server's workers included) inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // This has to come before the sandbox is opened and the waiter started. A thread copies its
  // creator's mask when it is created, so one started earlier could still take the signal's
  // default action and end the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto sandbox = Sandbox::open(options->db, options->settings);
  if (!sandbox) {
    std::cerr << "plovrin-sandbox: " << sandbox.error().message() << "\n";
    return 1;
  }
  if (options->seed == "demo") {
    if (auto seeded = (*sandbox)->seedDemo(); !seeded) {
      std::cerr << "plovrin-sandbox: seed the demo library: " << seeded.error().message() << "\n";
      return 1;
    }
  }
  if (options->seed == "bench") {
    if (auto seeded = (*sandbox)->seedBench(options->benchTopics); !seeded) {
      std::cerr << "plovrin-sandbox: seed the bench library: " << seeded.error().message() << "\n";
      return 1;
    }
  }
  if (options->faults.any()) (*sandbox)->injectFaults(options->faults);
  auto port = (*sandbox)->bind(options->host, options->port);
  if (!port) {
    std::cerr << "plovrin-sandbox: " << port.error().message() << "\n";
    return 1;
  }
  // Built from the port that bind returned, not from the one asked for.
  std::string address = addressOf(options->host, *port);
  // endl flushes, so a program reading stdout through a pipe gets the address before serving
  // begins. The hints for people go to stderr.
  std::cout << "plovrin-sandbox listening on " << address << std::endl;
  std::cerr << "State: "
            << (options->db == ":memory:" ? "in memory, gone when the sandbox stops (--db FILE keeps it)"
                                          : options->db)
            << "\nSign-in: "
            << (options->settings.autoApprove ? "codes are approved at once (--auto-approve)"
                                              : "approve codes at " + address + "/device")
            << (options->faults.any() ? "\nFaults on purpose: " + options->faultsText : "")
            << "\nTry: plovrin --host " << address << " auth login\nStop with Ctrl+C.\n";

  std::atomic<bool> done{false};
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // stop() does nothing until serving has begun, so it is repeated until serving is over.
    while (!done) {
      (*sandbox)->stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  bool served = (*sandbox)->serve();
  // Set before the waiter is woken, so that one still in sigwait finds the loop condition false
  // and returns without calling stop().
  done = true;
  // When serve() returns without a signal having come, the waiter is still in sigwait and join()
  // would never return. SIGTERM is blocked in that thread too, so it wakes sigwait instead of
  // ending the process.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  if (!served) {
    std::cerr << "plovrin-sandbox: the server stopped unexpectedly\n";
    return 1;
  }
  return 0;
}
