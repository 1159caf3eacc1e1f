/*
 * Catches SIGINT and SIGTERM with a handler that only stores the signal's number, for the rest of
 * the program to poll between frames.
 */
#include "app/stop_signals.h"

#include <csignal>

namespace Kelvara::StopSignals {

namespace {
volatile std::sig_atomic_t received = 0;

extern "C" void OnStopSignal(int sig) {
    received = sig;
}
}  // namespace

void Install() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int Received() {
    return received;
}

void Reset() {
    received = 0;
}

}  // namespace Kelvara::StopSignals
