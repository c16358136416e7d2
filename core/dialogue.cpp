// The dialogue step both programs share (dialogue.h).
#include "core/dialogue.h"

#include <algorithm>
#include <string_view>

#include "base/line_reader.h"
#include "core/directory_lock.h"
#include "core/files.h"
#include "core/messages.h"
#include "display/display.h"

namespace plot {

// Handles the console side of opening a plot's working directory. A run takes the read lock, reads
// and checks the listed data files one at a time, then gives up the lock while it waits for
// Return. Failures go to fatalStop with a message.
void printLine(Display& display, std::string_view text) {
  display.printText(text);
  display.newLine();
}

void readAndCheckEntries(Display& display, const std::filesystem::path& dir, LineReader& file, PlotJob& job,
                         int32_t count, bool skipIndented) {
  // A negative count reads nothing, and one above maxEntries is cut to it. Entries are numbered
  // from 1, so this loop leaves slot 0 alone.
  const int32_t last = std::clamp(count, 0, maxEntries);
  for (int32_t i = 1; i <= last; ++i) {
    PlotEntry& entry = job.entries[static_cast<std::size_t>(i)];
    entry = readEntry(file, skipIndented);
    job.entryCount = i;
    display.printText(" Data file ");
    display.printInteger(i);
    display.printText("/");
    display.printInteger(job.parameters.nseis);
    display.printText(": ");
    display.printText(entry.name);
    display.printZone();
    if (!fileExists(pathIn(dir, entry.name))) fatalStop(display, message::notFound);
    display.printText(message::found);
    display.newLine();
  }
}

void lockForReading(Display& display, const std::filesystem::path& dir, DirectoryReadLock& lock) {
  if (lock.take(dir) == DirectoryReadLock::Taken::busy) fatalStop(display, message::directoryBeingWritten);
}

void waitForReturnUnlocked(Display& display, DirectoryReadLock& lock) {
  // Must come before the blocking read, or an import would be held up until the user pressed
  // Return.
  lock.suspend();
  display.readKeyboardLine();
  switch (lock.resume()) {
    case DirectoryReadLock::Resumed::same:
      return;
    case DirectoryReadLock::Resumed::replaced:
      fatalStop(display, message::parameterFileReplaced);
    case DirectoryReadLock::Resumed::busy:
      fatalStop(display, message::directoryBeingWritten);
  }
}

}  // namespace plot
