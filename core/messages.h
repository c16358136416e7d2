// The console texts that both programs print, exactly as the user sees them
// (leading and inner blanks are part of the text): the fatal messages, the lines
// of the dialogue they share, and the one failure path. The failure path needs
// only the console's print, line end and stop (base/console.h), which the
// Display implements. A text one program alone prints stays with that program.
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
// The working directory's lock (core/directory_lock.h): an import kept it for
// the whole wait, or replaced quorvel.par while the run waited for Return.
inline constexpr std::string_view directoryBeingWritten = " quorvel-import is writing this directory - stop";
inline constexpr std::string_view parameterFileReplaced = " quorvel.par was replaced while waiting - stop";
// On standard error behind the program's name and a colon, when memory runs out.
inline constexpr std::string_view outOfMemory = " out of memory";
}  // namespace message

// The dialogue's and the plot stage's lines and print items common to both programs.
namespace say {
inline constexpr std::string_view readingParameters = " Reading parameter file quorvel.par. Parameters:";
inline constexpr std::string_view i1Is = " i1=";
inline constexpr std::string_view widthIs = "   width=";
inline constexpr std::string_view samplesFrom = " samples from ";
inline constexpr std::string_view toMax = " to max. ";
inline constexpr std::string_view scalingIs = "   scaling = ";
inline constexpr std::string_view captionHint =
    " A figure caption (one line) may be appended after the file names";
inline constexpr std::string_view filesToBePlotted = " Files to be plotted:";
inline constexpr std::string_view continuePrompt =
    " Type <return> to continue.   When finished: type <return> to exit.";
inline constexpr std::string_view exitPrompt = "      type <return> to exit: ";
}  // namespace say

// The one failure path: prints the message at the print position, ends the
// console line, lets every directory lock go (core/directory_lock.h: the
// message may stay on the screen) and ends the run (Console::stopRun). Never
// returns.
[[noreturn]] void fatalStop(Console& console, std::string_view message);

// A file that exists but cannot be opened or read: the print items
// " cannot read file " and the name, then fatalStop.
[[noreturn]] void cannotRead(Console& console, std::string_view name);

}  // namespace plot
