// The fatal console messages of both programs, exactly as the user sees them
// (leading and inner blanks are part of the text), and the one failure path.
// The failure path needs only the console's print, line end and stop
// (base/console.h), which the Display implements.
#pragma once

#include <string_view>

#include "base/console.h"

namespace plot {

namespace message {
inline constexpr std::string_view kalvaneNoParameterFile = " no file quorvel.par was found";
inline constexpr std::string_view duveskNoParameterFile = " No parameter file quorvel.par was found";
inline constexpr std::string_view impossibleWindow = " impossible time window - stop";
inline constexpr std::string_view twoSeismogramsRequired = "two seismograms required";
inline constexpr std::string_view fixedScalingRequired =
    " This version requires fixed scaling, scal < 0. Please edit the drem file.";
inline constexpr std::string_view formatNotRecognized = "format not recognized";
inline constexpr std::string_view cannotReadFile = " cannot read file ";  // followed by the file name
inline constexpr std::string_view found = "   FOUND";
inline constexpr std::string_view notFound = "   NOT FOUND";
// On standard error behind the program's name and a colon, when memory runs out.
inline constexpr std::string_view outOfMemory = " out of memory";
}  // namespace message

// The one failure path: prints the message at the print position, ends the
// console line and ends the run (Console::stopRun). Never returns.
[[noreturn]] void fatalStop(Console& console, std::string_view message);

// A file that exists but cannot be opened or read: the print items
// " cannot read file " and the name, then fatalStop.
[[noreturn]] void cannotRead(Console& console, std::string_view name);

}  // namespace plot
