// What both programs' dialogues share: a console line printed whole, and the
// step that reads the file lines of quorvel.par one by one, each echoed as its
// " Data file" line and looked up at once. That step sits between the parameter
// echo and the caption (parameters.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/line_reader.h"
#include "core/parameters.h"

namespace plot {

class Display;
class DirectoryReadLock;
class LineReader;

// One whole console line: text at the print position, then the line end.
void printLine(Display& display, std::string_view text);

// Entries 1 .. count of job, each read by readEntry(file, skipIndented) and
// reported on its own console line, " Data file I/NSEIS: NAME", a print zone and
// "   FOUND"; the first name that is no file in dir ends the run with
// "   NOT FOUND" on that line. job.entryCount is the number of entries read.
// Data file 2/3: b.dat      FOUND
void readAndCheckEntries(Display& display, const std::filesystem::path& dir, LineReader& file, PlotJob& job,
                         int32_t count, bool skipIndented);

// The working directory locked for reading (directory_lock.h), before
// quorvel.par is looked at; an import that keeps it for the whole wait ends the
// run with message::directoryBeingWritten. Held until the last trace file is read.
void lockForReading(Display& display, const std::filesystem::path& dir, DirectoryReadLock& lock);

// The wait for Return between the dialogue and the plot, with the lock let go
// for as long as the user takes; when it is taken again and quorvel.par is no
// longer the file the dialogue read, the run ends with
// message::parameterFileReplaced (or message::directoryBeingWritten when an
// import keeps the lock for the whole wait).
void waitForReturnUnlocked(Display& display, DirectoryReadLock& lock);

}  // namespace plot
