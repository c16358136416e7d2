// The command line and the run.
#include "tools/quorvel-import/import.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <system_error>

#include "base/process.h"
#include "base/text.h"
#include "base/version.h"
#include "files/output_plan.h"
#include "files/staged_files.h"
#include "seismic/assemble.h"
#include "seismic/input.h"
#include "tools/quorvel-import/directory.h"
#include "tools/quorvel-import/output.h"

namespace plot::import {

namespace {

constexpr const char* usageText =
    "usage: quorvel-import [--dir DIR] [--program kalvane|duvesk] [--select NET.STA.LOC.CHA]...\n"
    "                      [--start TIME] [--end TIME | --duration SECONDS] [--fill-gaps linear|zero]\n"
    "                      [--force] FILE...\n"
    "\n"
    "Reads miniSEED and SAC binary files (gzip-compressed or not) and writes a working directory for "
    "kalvane\n"
    "(the default) or duvesk: one trace file NET.STA.LOC.CHA.asc per channel and quorvel.par.\n"
    "\n"
    "  --dir DIR          the working directory to write (default: the current one; made if missing)\n"
    "  --program P        kalvane (up to 12 channels overlaid) or duvesk (2 channels: x, then y;\n"
    "                     a horizontal pair east then north unless two --select give the order)\n"
    "  --select CODE      take the channels that match CODE, with ? and *, any case, each part a\n"
    "                     list a,b (repeatable; default: all); an empty location is written as\n"
    "                     nothing: BW.FFB1..HHZ\n"
    "  --start TIME       begin the window no earlier (UTC, 2010-02-27T06:45:00 or 2010-058T06:45:00)\n"
    "  --end TIME         end the window no later\n"
    "  --duration S       end the window S seconds after its start (that moment left out)\n"
    "  --fill-gaps HOW    fill gaps inside the window: linear or zero\n"
    "  --force            replace the import that DIR already holds (its old trace files go)\n"
    "  --help, --version  this text; the version\n"
    "\n"
    "Exit status: 0 written; 1 refused or failed, DIR left as it was; 2 usage error, or an\n"
    "output that would overwrite an input; 3 failed after DIR began to change (the message\n"
    "says what DIR holds now).\n";

constexpr const char* prefix = "quorvel-import: ";
constexpr const char* tryHelp = "Try 'quorvel-import --help'.\n";

const char* programName(Program program) { return program == Program::kalvane ? "kalvane" : "duvesk"; }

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
               name == "--end" || name == "--duration" || name == "--fill-gaps") {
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
    } else if (name == "--duration") {
      double seconds = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (error != std::errc() || end != value.data() + value.size() || !(seconds > 0) || seconds > 1e11)
        return "--duration takes a number of seconds above 0 such as 600 or 0.5, not " + value;
      options.assemble.duration = seconds;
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
  if (options.assemble.end && options.assemble.duration)
    return "--end and --duration both give the end: give one";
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
    err << prefix << escapedText(*error) << "\n" << tryHelp;
    return usageError;
  }

  // Standard output, where the summary goes, is none of the inputs.
  if (const auto problem = checkStandardOutputIsNoInput(
          std::vector<std::filesystem::path>(options.files.begin(), options.files.end()))) {
    err << prefix << *problem << "; nothing was written\n";
    return usageError;
  }

  // The directory: made when missing and locked (directory.h), then refused
  // before anything is read when its quorvel.par is to stay. A directory this
  // run made is removed again on the way out while it is empty.
  std::error_code ec;
  const std::filesystem::path parameterFile = options.dir / "quorvel.par";
  if (std::filesystem::exists(options.dir, ec) && !std::filesystem::is_directory(options.dir, ec)) {
    err << prefix << escapedText(options.dir.native()) << " is not a directory\n" << tryHelp;
    return usageError;
  }
  DirectoryLock lock;
  if (const auto problem = lock.lock(options.dir)) {
    err << prefix << *problem << "\n";
    return refused;
  }
  if (std::filesystem::symlink_status(parameterFile, ec).type() != std::filesystem::file_type::not_found &&
      !ec && !options.force) {
    err << prefix << escapedText(options.dir.native())
        << " already holds a quorvel.par; it is left untouched: use --force to replace it, or another "
           "--dir\n";
    return refused;
  }

  std::vector<Piece> pieces;
  for (const std::string& file : options.files) {
    InputResult input = scanInputFile(file);
    if (!input.error.empty()) {
      err << prefix << escapedText(input.error) << "\n";
      return refused;
    }
    for (const auto& note : input.notes) err << prefix << escapedText(note) << "\n";
    if (pieces.empty())
      pieces = std::move(input.pieces);
    else
      pieces.insert(pieces.end(), std::make_move_iterator(input.pieces.begin()),
                    std::make_move_iterator(input.pieces.end()));
  }

  const Program program = options.assemble.program;
  InputSamples samples;
  Assembly assembly = assembleTraces(pieces, options.assemble, samples);
  pieces.clear();
  for (const auto& note : assembly.notes) err << prefix << "note: " << escapedText(note) << "\n";
  if (!assembly.refusal.empty()) {
    err << prefix << escapedText(assembly.refusal) << "\n";
    return refused;
  }
  // One fixed full scale for all traces: kalvane's overlay, and duvesk's two axes
  // at true proportions.
  const std::string scal = kalvaneScal(assembly.traces);
  if (scal.empty()) {
    err << prefix << "the samples are too large to add up for the mean: " << programName(program)
        << " cannot scale them\n";
    return refused;
  }

  // The file names (output.h: traceFileName); two channels whose names would be
  // one file are refused.
  for (Trace& t : assembly.traces) t.name = traceFileName(t.code);
  for (std::size_t i = 0; i < assembly.traces.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (assembly.traces[i].name == assembly.traces[j].name) {
        err << prefix << "the channels " << escapedText(codeText(assembly.traces[j].code)) << " and "
            << escapedText(codeText(assembly.traces[i].code)) << " would both be written as "
            << escapedText(assembly.traces[i].name) << ": leave one out with --select\n";
        return refused;
      }
    }
  }

  // Everything is checked: the output plan, then the files staged, the summary
  // written and the whole committed (directory.h).
  std::vector<std::filesystem::path> inputs(options.files.begin(), options.files.end());
  std::vector<PlannedOutput> plan;
  for (const Trace& t : assembly.traces) plan.push_back({"the trace file", options.dir / t.name});
  plan.push_back({"quorvel.par", parameterFile});
  if (const auto problem = checkOutputPlan(plan, inputs)) {
    err << prefix << *problem << "; nothing was written\n";
    return usageError;
  }
  if (const int removed = removeStaleTemporaries(options.dir)) {
    err << prefix << "note: removed " << removed << " temporary file" << (removed == 1 ? "" : "s")
        << " left in " << escapedText(options.dir.native()) << " by an import that was killed\n";
  }
  StagedFiles files(temporaryOwner);
  const auto stage = [&](const std::filesystem::path& target, const std::string& contents) {
    return files.open(target) && files.file(files.size() - 1).write(contents.data(), contents.size());
  };
  bool staged = true;
  for (const Trace& t : assembly.traces) {
    if (!stage(options.dir / t.name, traceFileText(t, options.assemble.fill))) {
      staged = false;
      break;
    }
  }
  if (staged) stage(parameterFile, parameterFileText(assembly.traces, program, options.assemble.fill, scal));
  if (const auto failure = files.firstFailure()) {
    files.discard();
    err << prefix << "cannot write " << escapedText(files.target(failure->index).native()) << ": "
        << systemReason(failure->error) << "; " << escapedText(options.dir.native())
        << " is left as it was\n";
    return refused;
  }

  // The summary goes out just before DIR changes, so that a standard output
  // that cannot take it (a closed pipe) changes nothing.
  const char* name = programName(program);
  const auto summary = [&]() -> std::optional<std::string> {
    const std::string shownDir = escapedText(options.dir.native());
    out << "wrote " << escapedText(parameterFile.native()) << " for " << name << " (scal " << scal
        << (program == Program::duvesk ? ", one full scale for both axes" : "") << ") and "
        << assembly.traces.size() << " trace file" << (assembly.traces.size() == 1 ? "" : "s") << ":\n";
    for (std::size_t i = 0; i < assembly.traces.size(); ++i) {
      const Trace& t = assembly.traces[i];
      out << "  " << t.name << "  " << t.samples.size() << " samples from " << formatUtc(t.start);
      if (program == Program::duvesk) out << (i == 0 ? "  (x axis)" : "  (y axis)");
      out << "\n";
    }
    out << "plot them: cd " << shownDir << " && " << name << "\n";
    errno = 0;
    out.flush();
    if (out) return std::nullopt;
    const int error = errno;
    return "cannot write the summary to standard output" + (error != 0 ? ": " + systemReason(error) : "");
  };
  const CommitResult result = commitImport(
      files, {options.dir, lock.fd(), options.force, assembly.traces.size(), std::move(inputs), summary});
  if (result.status != written) err << prefix << result.message << "\n";
  return result.status;
}

}  // namespace plot::import
