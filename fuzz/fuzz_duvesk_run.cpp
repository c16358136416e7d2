// A whole headless run of duvesk over a working directory carved from the
// input (fuzz_run.h gives the format, the two ways of running and the checks).
#include "core/directory_lock.h"
#include "display/display.h"
#include "duvesk/duvesk.h"
#include "fuzz/fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return fuzz::runWholeProgram(data, size, "duvesk",
                               [](plot::Display& display, const std::filesystem::path& dir, bool entry) {
                                 if (entry) {
                                   plot::runDuvesk(display, dir);
                                   return;
                                 }
                                 // The two stages over a buffer kept from run to run.
                                 static plot::TraceBuffer buffer = plot::makeXyTraceBuffer();
                                 fuzz::poison(buffer);
                                 plot::DirectoryReadLock lock;
                                 plot::PlotJob job = plot::runXyDialogue(display, dir, lock);
                                 plot::runXyPlot(display, dir, job, buffer, lock);
                               });
}
