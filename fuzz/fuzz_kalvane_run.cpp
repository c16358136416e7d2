// A whole headless run of kalvane over a working directory carved from the
// input (fuzz_run.h gives the format, the two ways of running and the checks).
#include "core/directory_lock.h"
#include "fuzz/fuzz_run.h"
#include "kalvane/kalvane.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return fuzz::runWholeProgram(data, size, "kalvane",
                               [](plot::Display& display, const std::filesystem::path& dir, bool entry) {
                                 if (entry) {
                                   plot::runKalvane(display, dir);
                                   return;
                                 }
                                 static plot::OverlayTraces traces = plot::makeOverlayTraces();
                                 fuzz::poison(traces.buffer);
                                 traces.sampleLimit = plot::kalvaneMaxSamples;
                                 traces.axis = {};
                                 plot::DirectoryReadLock lock;
                                 plot::PlotJob job = plot::runOverlayDialogue(display, dir, lock);
                                 plot::runOverlayPlot(display, dir, job, traces, lock);
                               });
}
