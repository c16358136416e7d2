// The command line of quorvel-import: one table of option rows (options.cpp)
// from which the parsing, the usage line and the options' help are made
// (base/command_line.h: getopt_long, unique abbreviations, --opt=value and
// --opt value, -- ends the options). An option is added as one row and one
// case of takeOption.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "seismic/assemble.h"
#include "seismic/processing.h"

namespace plot::import {

struct ImportOptions {
  std::filesystem::path dir = ".";
  AssembleOptions assemble;
  Processing processing;  // its pad is also assemble.pad
  bool force = false;
  std::vector<std::string> files;
};

enum class OptionsRequest { run, help, version, usageError };

struct ParsedOptions {
  OptionsRequest request = OptionsRequest::run;
  ImportOptions options;
  std::string usageError;  // the whole text for standard error, its Try line included
};

// The arguments after the program's name.
ParsedOptions parseImportOptions(std::span<const std::string> arguments);

// The text of --help: the usage line, what the tool does, the options, the exit statuses.
std::string importHelp();

}  // namespace plot::import
