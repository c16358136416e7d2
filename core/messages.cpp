// The one failure path of both programs.
#include "core/messages.h"

namespace plot {

void fatalStop(Console& console, std::string_view message) {
  console.printText(message);
  console.newLine();
  console.stopRun();
}

void cannotRead(Console& console, std::string_view name) {
  console.printText(message::cannotReadFile);
  fatalStop(console, name);
}

}  // namespace plot
