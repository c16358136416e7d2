// Every message plotrender writes on standard error, exactly as the user sees
// it behind "plotrender: " (the usage errors then followed by the Try line,
// base/command_line.h, which also words the option errors). A message that
// carries a value is a function of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/version.h"

namespace plot::render {

inline constexpr std::string_view programName = "plotrender";
// The PNG's, SVG's and PDF's Software or Creator text, and --version's answer.
inline constexpr std::string_view software = "plotrender " PLOT_VERSION;

namespace message {

// The command line (usage errors).
inline constexpr std::string_view noProgram = "no program given (kalvane or duvesk)";
inline std::string unknownProgram(std::string_view name) {
  return "unknown program '" + std::string(name) + "' (kalvane or duvesk)";
}
inline std::string extraArgument(std::string_view argument) {
  return "extra argument '" + std::string(argument) + "' (one program only)";
}
inline std::string badScreen(std::string_view value, int32_t largestSide) {
  return "bad screen size '" + std::string(value) + "' (WxH, each side 1 to " + std::to_string(largestSide) +
         ")";
}
inline std::string badScale(std::string_view value, int32_t largestScale) {
  return "bad scale '" + std::string(value) + "' (1 to " + std::to_string(largestScale) + ")";
}
inline std::string badPalette(std::string_view value) {
  return "bad palette '" + std::string(value) + "' (classic or print)";
}
inline constexpr std::string_view paletteWithoutFigure = "--palette is for figures: add --figure";
inline std::string twoOutputsToStandardOutput(std::string_view first, std::string_view second) {
  return std::string(first) + " and " + std::string(second) +
         " both name standard output ('-'); one output at most may be '-'";
}
inline std::string pictureTooLarge(int32_t scale, int64_t width, int64_t height, int64_t largestPixels) {
  return "the picture at --scale " + std::to_string(scale) + " would be " + std::to_string(width) + "x" +
         std::to_string(height) + " pixels, more than " + std::to_string(largestPixels) +
         " in all: take a smaller --scale or --screen";
}
inline std::string noDirectory(std::string_view dir) { return "no directory '" + std::string(dir) + "'"; }

// The run's set-up and its outputs.
inline constexpr std::string_view cannotWriteStandardOutput = "cannot write to standard output";
inline std::string noCurrentDirectory(std::string_view reason) {
  return "cannot determine the current directory: " + std::string(reason);
}
inline std::string noMemoryForPicture(int32_t scale) {
  return "not enough memory for the picture at --scale " + std::to_string(scale);
}
inline std::string figureTooLarge(int32_t scale, int64_t width, int64_t height, int64_t largestPixels) {
  return "the figure at --scale " + std::to_string(scale) + " would be " + std::to_string(width) + "x" +
         std::to_string(height) + " pixels, more than " + std::to_string(largestPixels) +
         " in all: take a smaller --scale";
}
inline std::string noMemoryForFigure(int32_t scale) {
  return "not enough memory for the figure at --scale " + std::to_string(scale);
}
// The PNG's Software text of a figure: the program and the palette.
inline std::string figureSoftware(std::string_view palette) {
  return std::string(software) + " (figure, " + std::string(palette) + " palette)";
}
// DIR's lock (core/directory_lock.h): an import kept it for the whole wait.
inline std::string directoryBeingWritten(std::string_view dir, long long seconds) {
  std::string text = "'";  // built by appending: g++ 12 warns falsely about "'" + string
  text += dir;
  text += "' is being written by quorvel-import (waited " + std::to_string(seconds) +
          " s); nothing was read or written: run this again when it has finished";
  return text;
}
// what: "the picture".
inline std::string cannotWriteFile(std::string_view what, std::string_view file, std::string_view reason) {
  return "cannot write " + std::string(what) + " '" + std::string(file) + "': " + std::string(reason);
}
inline std::string cannotWriteToStandardOutput(std::string_view what, std::string_view reason) {
  return "cannot write " + std::string(what) + " to standard output: " + std::string(reason);
}
inline std::string cairoCouldNotFinish(std::string_view what, std::string_view file) {
  return "cannot write " + std::string(what) + " '" + std::string(file) + "': cairo could not finish it";
}
// The commit's renames (files/staged_files.h).
inline std::string notRenamedAllAsBefore(std::string_view what, std::string_view file,
                                         std::string_view reason) {
  return "cannot rename " + std::string(what) + " into place as '" + std::string(file) +
         "': " + std::string(reason) + "; every output is as it was";
}
// left: each output's file and what it holds now ("replaced", "kept", "missing").
inline std::string notRenamedOutputsLeft(std::string_view what, std::string_view file,
                                         std::string_view reason,
                                         const std::vector<std::pair<std::string, std::string>>& left) {
  std::string text = "cannot rename " + std::string(what) + " into place as '" + std::string(file) +
                     "': " + std::string(reason) + "; the outputs could not all be put back:";
  for (std::size_t i = 0; i < left.size(); ++i) {
    text += i == 0 ? " '" : ", '";
    text += left[i].first;
    text += "' ";
    text += left[i].second;
  }
  return text;
}
inline std::string writtenNotSynced(std::string_view what, std::string_view file, std::string_view reason) {
  return "cannot sync the directory of " + std::string(what) + " '" + std::string(file) +
         "' after renaming it into place: " + std::string(reason) +
         "; every output was written and may not be on the disk yet";
}
inline std::string cannotWriteTranscript(std::string_view reason) {
  return "cannot write the console transcript to standard output: " + std::string(reason);
}
inline constexpr std::string_view outOfMemory = "out of memory";

}  // namespace message

}  // namespace plot::render
