// The one failure path of both programs.
#include "messages.h"

#include "display.h"

namespace plot {

void fatalStop(Display& display, std::string_view message) {
  display.printText(message);
  display.newLine();
  display.stopRun();
}

}  // namespace plot
