// The command line and the run.
#include "tools/quorvel-import/import.h"

#include <charconv>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <system_error>

#include "base/process.h"
#include "base/staged_files.h"
#include "base/version.h"
#include "tools/quorvel-import/assemble.h"
#include "tools/quorvel-import/input.h"
#include "tools/quorvel-import/output.h"

namespace plot::import {

namespace {

// Runs an import from command line to summary in one pass: the arguments become Options, the
// target directory is checked, the input files are scanned into pieces, the pieces are assembled
// into traces, and the results are staged and committed. A stage that fails prints its message to
// err and ends the run with its exit status. The order matters: everything that can refuse the
// request comes before the directory is made or a file is staged. The summary reaches out only
// after the commit reported no failure.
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
    "  --force            replace a quorvel.par that DIR already holds\n"
    "  --help, --version  this text; the version\n"
    "\n"
    "Exit status: 0 written, 1 refused (nothing written), 2 usage error.\n";

// Starts each message on err, so that output in a shared log shows which tool wrote it.
constexpr const char* prefix = "quorvel-import: ";
// Follows only messages that end in usageError; a refusal is not about the syntax of the command
// line.
constexpr const char* tryHelp = "Try 'quorvel-import --help'.\n";

// These spellings match the values --program accepts, and the summary prints the result as a
// command to run.
const char* programName(Program program) { return program == Program::kalvane ? "kalvane" : "duvesk"; }

// The defaults here are what a run gets for options not given. parseArguments fills it as it goes,
// so after an error text it may be partly changed and must not be used.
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
    // An empty argument and a lone "-" count as file names, as does everything after "--", even
    // "--force".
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
    // Splits at the first '=' only, so "--dir=a=b" gives the name "--dir" and the value "a=b".
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (name == "--dir" || name == "--program" || name == "--select" || name == "--start" ||
               name == "--end" || name == "--duration" || name == "--fill-gaps") {
      if (i + 1 >= args.size()) return name + " needs a value";
      // Takes the next argument whatever it looks like and moves i past it: in "--dir --force" the
      // directory is "--force" and force stays false.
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
      // Patterns add up over repeated --select options, in the order given; for the other options
      // with a value, the last one wins.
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
      // from_chars stops at the first character it cannot use, so "600s" is caught by the end
      // check. Writing !(seconds > 0) also rejects NaN, which seconds <= 0 would let through, and
      // the upper limit rejects infinity.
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
      // Reached by the "=" form of a name that takes no value or is unknown, such as "--force=1".
      return "unknown option " + arg;
    }
  }
  if (options.files.empty()) return "no input FILE given";
  // Checked after the loop, so the options may come in any order. Equal times are refused too, as
  // the window would hold nothing.
  if (options.assemble.start && options.assemble.end && *options.assemble.end <= *options.assemble.start)
    return "--end must come after --start";
  if (options.assemble.end && options.assemble.duration)
    return "--end and --duration both give the end: give one";
  return std::nullopt;
}

}  // namespace

int runImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Looks for help and version before parsing, so they answer even when other arguments are wrong.
  // The scan does not know about option values: "--dir --help" prints the help. After "--" such
  // words are file names.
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
    err << prefix << *error << "\n" << tryHelp;
    return usageError;
  }

  // The directory: refused before anything is read when its quorvel.par is to stay.
  std::error_code ec;
  const std::filesystem::path parameterFile = options.dir / "quorvel.par";
  // This answer is kept for the writing step, which makes the directory only when it was absent
  // here.
  const bool dirExists = std::filesystem::exists(options.dir, ec);
  if (dirExists && !std::filesystem::is_directory(options.dir, ec)) {
    err << prefix << options.dir.string() << " is not a directory\n" << tryHelp;
    return usageError;
  }
  // symlink_status does not follow links, so a quorvel.par that is a dangling link also counts as
  // present and needs --force.
  if (std::filesystem::symlink_status(parameterFile, ec).type() != std::filesystem::file_type::not_found &&
      !ec && !options.force) {
    err << prefix << options.dir.string()
        << " already holds a quorvel.par; it is left untouched: use --force to replace it, or another "
           "--dir\n";
    return refused;
  }

  // Pieces stay in the order of the files on the command line. They hold places and counts, not
  // sample values, so scanning long inputs keeps little in memory.
  std::vector<Piece> pieces;
  for (const std::string& file : options.files) {
    InputResult input = scanInputFile(file);
    // One unreadable input refuses the whole run, even when the files before it were good.
    if (!input.error.empty()) {
      err << prefix << input.error << "\n";
      return refused;
    }
    for (const auto& note : input.notes) err << prefix << note << "\n";
    if (pieces.empty())
      pieces = std::move(input.pieces);
    else
      pieces.insert(pieces.end(), std::make_move_iterator(input.pieces.begin()),
                    std::make_move_iterator(input.pieces.end()));
  }

  const Program program = options.assemble.program;
  // Reads sample values by opening the pieces' source files again by path, so the inputs must
  // still be there unchanged. It keeps the last file open and the last miniSEED record decoded
  // between requests.
  InputSamples samples;
  Assembly assembly = assembleTraces(pieces, options.assemble, samples);
  // From here on only assembly is used, so the record lists can go before the output texts are
  // built.
  pieces.clear();
  for (const auto& note : assembly.notes) err << prefix << "note: " << note << "\n";
  if (!assembly.refusal.empty()) {
    err << prefix << assembly.refusal << "\n";
    return refused;
  }
  // One fixed full scale for all traces: kalvane's overlay, and duvesk's two axes
  // at true proportions.
  const std::string scal = kalvaneScal(assembly.traces);
  // An empty text is the sign that no scale could be computed; it has to be caught before it
  // reaches quorvel.par.
  if (scal.empty()) {
    err << prefix << "the samples are too large to add up for the mean: " << programName(program)
        << " cannot scale them\n";
    return refused;
  }

  // Everything is checked: write.
  bool madeDir = false;
  if (!dirExists) {
    // True only when this call made the directory. If another process made it since the check
    // above, madeDir stays false and a failure below does not remove it.
    madeDir = std::filesystem::create_directories(options.dir, ec);
    if (ec) {
      err << prefix << "cannot make the directory " << options.dir.string() << ": " << ec.message() << "\n";
      return refused;
    }
  }
  std::string error;
  {
    // The block ends the life of files before the clean-up below, which can remove the directory
    // only once it is empty. The error text is therefore kept outside it.
    StagedFiles files;
    const auto stage = [&](const std::string& name, const std::string& contents) {
      // Writes to the file just opened, taken to be the last in files; when the open fails, &&
      // skips the write.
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
    // Called even after staging stopped early: stage gives only true or false, and the file, step
    // and errno for the message come from the failure returned here.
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

  const char* name = programName(program);
  out << "wrote " << parameterFile.string() << " for " << name << " (scal " << scal
      << (program == Program::duvesk ? ", one full scale for both axes" : "") << ") and "
      << assembly.traces.size() << " trace file" << (assembly.traces.size() == 1 ? "" : "s") << ":\n";
  // The order of the traces carries meaning for duvesk: index 0 is reported as the x axis and the
  // next as the y axis.
  for (std::size_t i = 0; i < assembly.traces.size(); ++i) {
    const Trace& t = assembly.traces[i];
    out << "  " << t.name << "  " << t.samples.size() << " samples from " << formatUtc(t.start);
    if (program == Program::duvesk) out << (i == 0 ? "  (x axis)" : "  (y axis)");
    out << "\n";
  }
  out << "plot them: cd " << options.dir.string() << " && " << name << "\n";
  return written;
}

}  // namespace plot::import
