// The one failure path of both programs.
#include "core/messages.h"

#include <cstdlib>

#include "core/directory_lock.h"

namespace plot {

void fatalStop(Console& console, std::string_view message) {
  console.printText(message);
  console.newLine();
  releaseReadLocks();
  console.stopRun();
  // stopRun never returns; a console that broke that promise ends the process here.
  std::abort();
}

void cannotRead(Console& console, std::string_view name) {
  console.printText(message::cannotReadFile);
  fatalStop(console, name);
}

}  // namespace plot
