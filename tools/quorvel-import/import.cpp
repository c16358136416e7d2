// The run of quorvel-import as a list of steps, in the order the data meet them:
//
//   parse the options -> check the plan (DIR locked, its quorvel.par) -> read
//   (the inputs' headers, the window's samples) -> process the traces -> scale
//   and name them -> write (the output plan, the files staged) -> commit (the
//   summary, then DIR changed; directory.h).
//
// Each step either hands its result on or stops the run with a Stop: the exit
// status and the message, printed in one place (runImport).
#include "tools/quorvel-import/import.h"

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <system_error>

#include "base/process.h"
#include "base/text.h"
#include "files/output_plan.h"
#include "files/staged_files.h"
#include "seismic/assemble.h"
#include "seismic/input.h"
#include "seismic/processing.h"
#include "tools/quorvel-import/directory.h"
#include "tools/quorvel-import/messages.h"
#include "tools/quorvel-import/options.h"
#include "tools/quorvel-import/output.h"

namespace plot::import {

namespace {

using message::shown;

// These spellings match the values --program accepts, and the summary prints the result as a
// command to run.
const char* programName(Program program) { return program == Program::kalvane ? "kalvane" : "duvesk"; }

using Options = ImportOptions;

// How a step ends the run: the status and the message (without the tool's
// name; escaped by the step), and whether the Try line follows it.
struct Stop {
  int status = refused;
  std::string message;
  bool tryHelp = false;
};
using StepResult = std::optional<Stop>;

// ---------------------------------------------------------------------------
// Check the plan: DIR a directory, locked, and its quorvel.par to be replaced
// only with --force, before anything is read
// ---------------------------------------------------------------------------

// Standard output, where the summary goes, is none of the inputs.
StepResult checkStandardOutput(const Options& options) {
  if (auto problem = checkStandardOutputIsNoInput({options.files.begin(), options.files.end()}))
    return Stop{usageError, message::planRefused(*problem)};
  return std::nullopt;
}

StepResult openDirectory(const Options& options, DirectoryLock& lock) {
  std::error_code ec;
  if (std::filesystem::exists(options.dir, ec) && !std::filesystem::is_directory(options.dir, ec))
    return Stop{usageError, message::notADirectory(shown(options.dir)), true};
  if (auto problem = lock.lock(options.dir)) return Stop{refused, *problem};
  const auto parameterFile = std::filesystem::symlink_status(options.dir / parameterName, ec).type();
  if (parameterFile != std::filesystem::file_type::not_found && !ec && !options.force)
    return Stop{refused, message::alreadyHoldsImport(shown(options.dir))};
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Read: every input's headers, then the window's samples
// ---------------------------------------------------------------------------

StepResult readInputs(const Options& options, std::vector<Piece>& pieces, std::ostream& err) {
  for (const std::string& file : options.files) {
    InputResult input = scanInputFile(file);
    if (!input.error.empty()) {
      std::error_code ec;
      const bool timeOfDay = looksLikeTimeOfDay(file) && !std::filesystem::exists(file, ec);
      return Stop{refused,
                  escapedText(input.error) + (timeOfDay ? message::quoteTheTime(escapedText(file)) : "")};
    }
    for (const auto& note : input.notes) err << message::prefix << escapedText(note) << "\n";
    if (pieces.empty())
      pieces = std::move(input.pieces);
    else
      pieces.insert(pieces.end(), std::make_move_iterator(input.pieces.begin()),
                    std::make_move_iterator(input.pieces.end()));
  }
  return std::nullopt;
}

StepResult readWindow(const Options& options, std::vector<Piece>& pieces, Assembly& assembly,
                      std::ostream& err) {
  InputSamples samples;
  assembly = assembleTraces(pieces, options.assemble, samples);
  pieces.clear();
  for (const auto& note : assembly.notes)
    err << message::prefix << message::notePrefix << escapedText(note) << "\n";
  if (!assembly.refusal.empty()) return Stop{refused, escapedText(assembly.refusal)};
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Process the traces
// ---------------------------------------------------------------------------

// The processing asked for on the command line (seismic/processing.h: each
// step a function from samples to samples that gives the comment line recording
// it), over the window widened by --pad, then cut back to the window. A corner
// past a channel's Nyquist frequency is a usage error; the other refusals refuse.
// summary: the line that says what was done (empty without processing).
StepResult processTraces(const Options& options, Assembly& assembly, std::string& summary,
                         std::ostream& err) {
  ProcessResult result = plot::import::processTraces(assembly.traces, options.processing,
                                                     assembly.windowFirst, assembly.windowCount);
  for (const auto& note : result.notes)
    err << message::prefix << message::notePrefix << escapedText(note) << "\n";
  if (!result.refusal.empty())
    return Stop{result.usage ? usageError : refused, escapedText(result.refusal), result.usage};
  summary = std::move(result.summary);
  return std::nullopt;
}

// duvesk's horizontal pair of three components, named as plotted: after a
// rotation the note waits for the rotated channels (before it, the assembly
// gave it among its notes).
void notePairTaken(const Options& options, const Assembly& assembly, std::ostream& err) {
  if (!options.assemble.rotated || !assembly.pairTaken || assembly.traces.size() != 2) return;
  const PairTaken& pair = *assembly.pairTaken;
  err << message::prefix << message::notePrefix
      << escapedText(message::rotatedPairTaken(pair.selected, codeText(assembly.traces[0].code),
                                               codeText(assembly.traces[1].code), pair.x, pair.y))
      << "\n";
}

// ---------------------------------------------------------------------------
// Scale and name the traces
// ---------------------------------------------------------------------------

// One fixed full scale for all traces: kalvane's overlay, and duvesk's two axes
// at true proportions.
StepResult scaleTraces(const Options& options, const std::vector<Trace>& traces, std::string& scal) {
  scal = options.processing.normalize ? "-1" : kalvaneScal(traces);
  if (scal.empty()) return Stop{refused, message::cannotScale(programName(options.assemble.program))};
  return std::nullopt;
}

// The file names (output.h: traceFileName); two channels whose names would be
// one file are refused.
StepResult nameTraceFiles(std::vector<Trace>& traces) {
  for (Trace& t : traces) t.name = traceFileName(t.code);
  for (std::size_t i = 0; i < traces.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (traces[i].name == traces[j].name) {
        return Stop{refused, message::sameFileName(escapedText(codeText(traces[j].code)),
                                                   escapedText(codeText(traces[i].code)),
                                                   escapedText(traces[i].name))};
      }
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Write: the output plan checked, DIR's stale temporaries removed, every file
// staged (directory.h)
// ---------------------------------------------------------------------------

StepResult checkOutputs(const Options& options, const std::vector<Trace>& traces) {
  std::vector<PlannedOutput> plan;
  for (const Trace& t : traces) plan.push_back({"the trace file", options.dir / t.name});
  plan.push_back({"quorvel.par", options.dir / parameterName});
  const std::vector<std::filesystem::path> inputs(options.files.begin(), options.files.end());
  if (const auto problem = checkOutputPlan(plan, inputs))
    return Stop{usageError, message::planRefused(*problem)};
  return std::nullopt;
}

// What earlier imports that were killed or failed left in DIR (directory.h).
void clearLeftovers(const Options& options, const DirectoryLock& lock, const std::vector<Trace>& traces,
                    std::ostream& err) {
  std::vector<std::string> writes;
  for (const Trace& t : traces) writes.push_back(t.name);
  const std::vector<std::filesystem::path> inputs(options.files.begin(), options.files.end());
  const Leftovers removed = removeLeftovers(options.dir, lock.fd(), writes, inputs);
  if (removed.temporaries > 0)
    err << message::prefix << message::removedTemporaries(removed.temporaries, shown(options.dir)) << "\n";
  if (removed.orphans > 0)
    err << message::prefix << message::removedOrphans(removed.orphans, shown(options.dir)) << "\n";
}

StepResult stageFiles(const Options& options, const std::vector<Trace>& traces, const std::string& scal,
                      StagedFiles& files) {
  const auto stage = [&](const std::filesystem::path& target, const std::string& contents) {
    return files.open(target) && files.file(files.size() - 1).write(contents.data(), contents.size());
  };
  bool staged = true;
  for (const Trace& t : traces) {
    if (!stage(options.dir / t.name, traceFileText(t, options.assemble.fill))) {
      staged = false;
      break;
    }
  }
  if (staged) {
    stage(options.dir / parameterName,
          parameterFileText(traces, options.assemble.program, options.assemble.fill, scal));
  }
  if (const auto failure = files.firstFailure()) {
    files.discard();
    return Stop{refused,
                message::cannotWrite(shown(files.target(failure->index)), systemReason(failure->error)) +
                    message::leftAsItWas(shown(options.dir))};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Commit: the summary, then DIR changed (directory.h)
// ---------------------------------------------------------------------------

// The summary on out; a message when out cannot take it (a closed pipe).
std::optional<std::string> writeSummary(const Options& options, const std::vector<Trace>& traces,
                                        const std::string& scal, const std::string& processed,
                                        std::ostream& out) {
  const Program program = options.assemble.program;
  const char* name = programName(program);
  out << message::summaryHead(shown(options.dir / parameterName), name, scal, program == Program::duvesk,
                              traces.size());
  for (std::size_t i = 0; i < traces.size(); ++i) {
    const Trace& t = traces[i];
    const char* axis = program != Program::duvesk ? "" : i == 0 ? "x axis" : "y axis";
    out << message::summaryTrace(t.name, t.samples.size(), formatUtc(t.start), axis);
    if (!t.fillWarning.empty()) out << message::summaryWarning(escapedText(t.fillWarning));
  }
  if (!processed.empty()) out << message::summaryProcessing(processed);
  out << message::summaryPlotHint(shown(options.dir), name);
  errno = 0;
  out.flush();
  if (out) return std::nullopt;
  const int error = errno;
  return std::string(message::cannotWriteSummary) + (error != 0 ? ": " + systemReason(error) : "");
}

// The summary goes out just before DIR changes, so that a standard output that
// cannot take it changes nothing.
StepResult commit(const Options& options, const DirectoryLock& lock, const std::vector<Trace>& traces,
                  const std::string& scal, const std::string& processed, StagedFiles& files,
                  std::ostream& out) {
  CommitRequest request{options.dir,
                        lock.fd(),
                        options.force,
                        traces.size(),
                        std::vector<std::filesystem::path>(options.files.begin(), options.files.end()),
                        [&] { return writeSummary(options, traces, scal, processed, out); }};
  CommitResult result = commitImport(files, request);
  if (result.status != written) return Stop{result.status, std::move(result.message)};
  return std::nullopt;
}

int stopped(const Stop& stop, std::ostream& err) {
  err << message::prefix << stop.message << "\n";
  if (stop.tryHelp) err << message::tryHelp;
  return stop.status;
}

}  // namespace

int runImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const ParsedOptions parsed = parseImportOptions(args);
  switch (parsed.request) {
    case OptionsRequest::help:
      out << importHelp();
      return written;
    case OptionsRequest::version:
      out << message::version;
      return written;
    case OptionsRequest::usageError:
      err << parsed.usageError;
      return usageError;
    case OptionsRequest::run:
      break;
  }
  const Options& options = parsed.options;

  if (auto stop = checkStandardOutput(options)) return stopped(*stop, err);
  DirectoryLock lock;  // a directory this run made goes again while it is empty
  if (auto stop = openDirectory(options, lock)) return stopped(*stop, err);

  std::vector<Piece> pieces;
  if (auto stop = readInputs(options, pieces, err)) return stopped(*stop, err);
  Assembly assembly;
  if (auto stop = readWindow(options, pieces, assembly, err)) return stopped(*stop, err);
  std::vector<Trace>& traces = assembly.traces;

  std::string processed;
  if (auto stop = processTraces(options, assembly, processed, err)) return stopped(*stop, err);
  notePairTaken(options, assembly, err);

  std::string scal;
  if (auto stop = scaleTraces(options, traces, scal)) return stopped(*stop, err);
  if (auto stop = nameTraceFiles(traces)) return stopped(*stop, err);

  if (auto stop = checkOutputs(options, traces)) return stopped(*stop, err);
  clearLeftovers(options, lock, traces, err);
  StagedFiles files(temporaryOwner);
  if (auto stop = stageFiles(options, traces, scal, files)) return stopped(*stop, err);

  if (auto stop = commit(options, lock, traces, scal, processed, files, out)) return stopped(*stop, err);
  return written;
}

}  // namespace plot::import
