// The command line and the run.
#include "tools/quorvel-import/import.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "base/process.h"
#include "base/staged_files.h"
#include "tools/quorvel-import/assemble.h"
#include "tools/quorvel-import/input.h"
#include "tools/quorvel-import/output.h"

namespace plot::import {

namespace {

constexpr const char* usageText =
    "usage: quorvel-import [--dir DIR] [--program kalvane|duvesk] [--select NET.STA.LOC.CHA]...\n"
    "                      [--start TIME] [--end TIME] [--fill-gaps linear|zero] [--force] FILE...\n"
    "\n"
    "Reads miniSEED and SAC binary files and writes a working directory for kalvane\n"
    "(the default) or duvesk: one trace file NET.STA.LOC.CHA.asc per channel and quorvel.par.\n"
    "\n"
    "  --dir DIR          the working directory to write (default: the current one; made if missing)\n"
    "  --program P        kalvane (up to 12 channels overlaid) or duvesk (2 channels: x, then y)\n"
    "  --select CODE      take the channels that match CODE, with ? and * (repeatable; default: all);\n"
    "                     an empty location is written as nothing: BW.FFB1..HHZ\n"
    "  --start TIME       begin the window no earlier (UTC, e.g. 2010-02-27T06:45:00)\n"
    "  --end TIME         end the window no later\n"
    "  --fill-gaps HOW    fill gaps inside the window: linear or zero\n"
    "  --force            replace a quorvel.par that DIR already holds\n"
    "  --help, --version  this text; the version\n"
    "\n"
    "Exit status: 0 written, 1 refused (nothing written), 2 usage error.\n";

constexpr const char* prefix = "quorvel-import: ";

struct Options {
  std::filesystem::path dir = ".";
  AssembleOptions assemble;
  bool force = false;
  std::vector<std::string> files;
};

// Parses args; an error text for a usage error.
std::optional<std::string> parseArguments(const std::vector<std::string>& args, Options& options) {
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--force") {
      options.force = true;
      continue;
    }
    // Options with a value: "--dir DIR" or "--dir=DIR".
    std::string name = arg, value;
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (name == "--dir" || name == "--program" || name == "--select" || name == "--start" ||
               name == "--end" || name == "--fill-gaps") {
      if (i + 1 >= args.size()) return name + " needs a value";
      value = args[++i];
    } else {
      return "unknown option " + arg;
    }
    if (name == "--dir") {
      if (value.empty()) return "--dir needs a directory";
      options.dir = value;
    } else if (name == "--program") {
      if (value == "kalvane") {
        options.assemble.program = Program::kalvane;
      } else if (value == "duvesk") {
        options.assemble.program = Program::duvesk;
      } else {
        return "--program takes kalvane or duvesk, not " + value;
      }
    } else if (name == "--select") {
      const auto pattern = parsePattern(value);
      if (!pattern) return "--select takes NET.STA.LOC.CHA (three dots; ? and * as wildcards), not " + value;
      options.assemble.patterns.push_back(*pattern);
    } else if (name == "--start" || name == "--end") {
      const auto time = parseUtc(value);
      if (!time) return name + " takes an ISO 8601 UTC time such as 2010-02-27T06:45:00, not " + value;
      (name == "--start" ? options.assemble.start : options.assemble.end) = time;
    } else if (name == "--fill-gaps") {
      if (value == "linear") {
        options.assemble.fill = GapFill::linear;
      } else if (value == "zero") {
        options.assemble.fill = GapFill::zero;
      } else {
        return "--fill-gaps takes linear or zero, not " + value;
      }
    } else {
      return "unknown option " + arg;
    }
  }
  if (options.files.empty()) return "no input FILE given";
  if (options.assemble.start && options.assemble.end && *options.assemble.end <= *options.assemble.start)
    return "--end must come after --start";
  return std::nullopt;
}

}  // namespace

int runImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      out << usageText;
      return written;
    }
    if (arg == "--version") {
      out << "quorvel-import " PLOT_VERSION "\n";
      return written;
    }
  }
  Options options;
  if (const auto error = parseArguments(args, options)) {
    err << prefix << *error << "\n" << usageText;
    return usageError;
  }

  // The directory: refused before anything is read when its quorvel.par is to stay.
  std::error_code ec;
  const std::filesystem::path parameterFile = options.dir / "quorvel.par";
  const bool dirExists = std::filesystem::exists(options.dir, ec);
  if (dirExists && !std::filesystem::is_directory(options.dir, ec)) {
    err << prefix << options.dir.string() << " is not a directory\n";
    return usageError;
  }
  if (std::filesystem::symlink_status(parameterFile, ec).type() != std::filesystem::file_type::not_found &&
      !ec && !options.force) {
    err << prefix << options.dir.string()
        << " already holds a quorvel.par; it is left untouched: use --force to replace it, or another "
           "--dir\n";
    return refused;
  }

  std::vector<Piece> pieces;
  for (const std::string& file : options.files) {
    InputResult input = readInputFile(file);
    if (!input.error.empty()) {
      err << prefix << input.error << "\n";
      return refused;
    }
    for (const auto& note : input.notes) err << prefix << note << "\n";
    for (Piece& p : input.pieces) pieces.push_back(std::move(p));
  }

  const Program program = options.assemble.program;
  Assembly assembly = assembleTraces(std::move(pieces), options.assemble);
  for (const auto& note : assembly.notes) err << prefix << "note: " << note << "\n";
  if (!assembly.refusal.empty()) {
    err << prefix << assembly.refusal << "\n";
    return refused;
  }
  std::string scal;
  if (program == Program::kalvane) {
    scal = kalvaneScal(assembly.traces);
    if (scal.empty()) {
      err << prefix << "the samples are too large to add up for the mean: kalvane cannot scale them\n";
      return refused;
    }
  }

  // Everything is checked: write.
  bool madeDir = false;
  if (!dirExists) {
    madeDir = std::filesystem::create_directories(options.dir, ec);
    if (ec) {
      err << prefix << "cannot make the directory " << options.dir.string() << ": " << ec.message() << "\n";
      return refused;
    }
  }
  std::string error;
  {
    StagedFiles files;
    const auto stage = [&](const std::string& name, const std::string& contents) {
      return files.open(options.dir / name) &&
             files.file(files.size() - 1).write(contents.data(), contents.size());
    };
    bool staged = true;
    for (const Trace& t : assembly.traces) {
      if (!stage(t.name, traceFileText(t, options.assemble.fill))) {
        staged = false;
        break;
      }
    }
    if (staged)
      stage("quorvel.par", parameterFileText(assembly.traces, program, options.assemble.fill, scal));
    if (const auto failure = files.commit()) {
      error = (failure->step == StagedFiles::Step::rename ? "cannot rename a file into " : "cannot write ") +
              files.target(failure->index).string() + ": " + systemReason(failure->error);
    }
  }
  if (!error.empty()) {
    err << prefix << error << "\n";
    if (madeDir) std::filesystem::remove(options.dir, ec);  // only when it is still empty
    return refused;
  }

  const char* name = program == Program::kalvane ? "kalvane" : "duvesk";
  out << "wrote " << parameterFile.string() << " for " << name;
  if (program == Program::kalvane) out << " (scal " << scal << ")";
  out << " and " << assembly.traces.size() << " trace file" << (assembly.traces.size() == 1 ? "" : "s")
      << ":\n";
  for (const Trace& t : assembly.traces)
    out << "  " << t.name << "  " << t.samples.size() << " samples from " << formatUtc(t.start) << "\n";
  out << "plot them: cd " << options.dir.string() << " && " << name << "\n";
  return written;
}

}  // namespace plot::import
