// The process around a program: its standard descriptors, the signals that
// would end it on an output fault, and the system's reasons for messages.
#pragma once

#include <string>

namespace plot {

// Makes sure descriptors 0, 1 and 2 are open: each one that is closed at start
// is opened on /dev/null (0 for reading, 1 and 2 for writing), so that no file
// the program opens later takes its place and receives the console transcript
// or a message. Called first thing in main.
void openStandardDescriptors();

// True when descriptor fd (0, 1 or 2) was closed when openStandardDescriptors
// ran, and so is /dev/null now: an output asked of standard output then has
// nowhere to go (EBADF), which a program reports rather than let it vanish.
bool standardDescriptorWasClosed(int fd);

// A write to a pipe without reader, or past the file-size limit (ulimit -f),
// fails with EPIPE or EFBIG instead of ending the process by SIGPIPE or SIGXFSZ,
// so that the program reports it like any other write error and removes what it
// had half written.
void reportWriteFaultsAsErrors();

// The system's text for an errno value, independent of the locale:
// systemReason(ENOSPC) is "No space left on device".
std::string systemReason(int error);

// errno is EINTR (kept out of line so that this header needs no <cerrno>).
bool interruptedCall();

// Retries fn while it fails with EINTR (returns -1 with errno EINTR), as system
// calls that a signal can interrupt need: retryInterrupted([&] { return ::open(...); }).
template <class Call>
auto retryInterrupted(Call&& fn) -> decltype(fn()) {
  for (;;) {
    const auto result = fn();
    if (!(result == -1 && interruptedCall())) return result;
  }
}

}  // namespace plot
