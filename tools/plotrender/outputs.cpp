/*
 * Takes the outputs asked for from their options to files in place, and words what goes wrong on
 * the way. Each kind's row in outputKinds supplies one function to call before the run and one
 * after it, and the loops here reach them through the kind stored in each RunOutput. planOutputs
 * fills the list, openOutputs gives the file outputs their staged files, and only then do the
 * sinks exist that attaching and writing use. A failed write is remembered by the output itself
 * and becomes a message in finishOutputs.
 */
#include "tools/plotrender/outputs.h"

#include <cerrno>
#include <cstdint>

#include "base/conventions.h"
#include "base/process.h"
#include "core/parameters.h"
#include "display/operation_log.h"
#include "duvesk/duvesk.h"
#include "files/output_plan.h"
#include "kalvane/kalvane.h"
#include "raster/png.h"
#include "tools/plotrender/messages.h"

namespace plot::render {

namespace {

// Looks the row up by position, so the rows must stand in the order of OutputIndex.
const OutputKind& rowOf(const RunOutput& output) { return outputKinds[output.kind]; }

// Needs an output that is standard output or already has its staged file, because the reason is
// read from there.
std::string cannotWrite(const RunOutput& output) {
  const std::string reason = systemReason(output.error());
  if (output.standardOutput) return message::cannotWriteToStandardOutput(rowOf(output).name, reason);
  return message::cannotWriteFile(rowOf(output).name, output.path.string(), reason);
}

// --------------------------------------------------------------------------
// The pictures: drawn during the run, written after it

void attachPng(RunOutput&, const Options& options, RunAttachments& attachments) {
  // A figure's prompt can be left out only in a picture of its own.
  attachments.pictures.scaled = attachments.pictures.scaled || options.scale > 1 || options.figure;
}

void attachSvg(RunOutput&, const Options&, RunAttachments& attachments) { attachments.pictures.svg = true; }

void attachPdf(RunOutput&, const Options&, RunAttachments& attachments) { attachments.pictures.pdf = true; }

// At the picture's own pixel density: 40 pixels a centimetre times its scale.
Problem writePngOutput(RunOutput& output, const RunResult& result) {
  PngInfo info;
  // At scale 1 this is 40 * 100 = 4000 pixels a metre, at scale 2 it is 8000: twice the pixels at
  // twice the density keep the picture's size in centimetres.
  info.pixelsPerMetre = static_cast<uint32_t>(pixelsPerCm * 100 * result.pictures.scale());
  info.software = result.pictures.software();
  info.title = result.pictures.title();
  // The result is dropped because a sink that could not take the bytes leaves its error in the
  // output, where finishOutputs finds it.
  static_cast<void>(writePng(result.pictures.png(result.display), output.sink(), info));
  return std::nullopt;
}

// Gives a message only when cairo failed although the output took its bytes. If the output failed
// too, finishOutputs reports it with the system's reason, which says more.
Problem cairoProblem(const RunOutput& output, bool written) {
  if (written || output.failed()) return std::nullopt;
  return message::cairoCouldNotFinish(rowOf(output).name, output.path.string());
}

Problem writeSvg(RunOutput& output, const RunResult& result) {
  return cairoProblem(output, result.pictures.vector().writeSvg(output.sink()));
}

Problem writePdf(RunOutput& output, const RunResult& result) {
  return cairoProblem(output, result.pictures.vector().writePdf(output.sink()));
}

// --------------------------------------------------------------------------
// The operation log: streamed during the run

void attachOps(RunOutput& output, const Options&, RunAttachments& attachments) {
  // Each object is built on the one before: buffer over sink, stream over buffer, log over stream.
  // RunOutput declares them in this order, so they are destroyed in reverse and none outlives what
  // it writes to.
  output.streamBuffer = std::make_unique<SinkBuffer>(output.sink());
  output.stream = std::make_unique<std::ostream>(output.streamBuffer.get());
  output.recorder = std::make_unique<OperationLog>(*output.stream);
  // A bare pointer: the RunOutput keeps ownership and must live as long as the recorder is in use.
  attachments.recorders.push_back(output.recorder.get());
}

// The bytes the stream still holds (a failed write shows in the output).
Problem flushOps(RunOutput& output, const RunResult&) {
  output.stream->flush();
  return std::nullopt;
}

}  // namespace

// A row left out would not fail to compile: the array would end in an empty row with null
// functions.
const std::array<OutputKind, outputKindCount> outputKinds = {{
    {"the picture", "--png", ".png", "the picture as a PNG when the run ends, even a stopped one", attachPng,
     writePngOutput},
    {"the SVG picture", "--svg", ".svg", "the same picture as an SVG of the screen size in pixels", attachSvg,
     writeSvg},
    {"the PDF picture", "--pdf", ".pdf",
     "the same picture as a one-page PDF at 40 pixels a centimetre,\nthe text embedded and searchable",
     attachPdf, writePdf},
    {"the operation log", "--ops", ".ops", "the operation log, one line per display operation", attachOps,
     flushOps},
}};

Problem listInputs(const Options& options, const std::filesystem::path& dir,
                   std::vector<std::filesystem::path>& inputs) {
  // The parameter file is checked alone first, before the calls that list the other inputs. A
  // problem here leaves inputs untouched.
  if (auto problem = checkStandardOutputIsNoInput({dir / parameterFileName})) return problem;
  inputs = options.program == Program::kalvane ? overlayInputFiles(dir) : xyInputFiles(dir);
  return checkStandardOutputIsNoInput(inputs);
}

Problem planOutputs(const Options& options, const std::vector<std::filesystem::path>& inputs,
                    std::vector<RunOutput>& outputs) {
  for (std::size_t k = 0; k < outputKindCount; ++k) {
    const auto kind = static_cast<OutputIndex>(k);
    // Outputs are listed in the order of OutputIndex, whatever the order of the options. file
    // stays null until openOutputs.
    if (options.wants(kind))
      outputs.push_back({kind, *options.files[kind], nullptr, std::nullopt, {}, {}, {}});
  }
  std::vector<PlannedOutput> plan;
  for (RunOutput& output : outputs) {
    if (output.path == std::filesystem::path(standardOutputFile)) {
      if (standardDescriptorWasClosed(1)) {
        return message::cannotWriteToStandardOutput(rowOf(output).name,
                                                    systemReason(EBADF) + " (it was closed)");
      }
      // From here on sink(), failed() and error() use this descriptor instead of file, which stays
      // null for such an output.
      output.standardOutput.emplace(DescriptorSink{1});
    } else {
      plan.push_back({std::string(rowOf(output).name), output.path});
    }
  }
  // Nothing to check when no output is a file, whether there are none or just '-'.
  if (plan.empty()) return std::nullopt;
  return checkOutputPlan(plan, inputs);
}

Problem openOutputs(std::vector<RunOutput>& outputs, StagedFiles& files) {
  for (RunOutput& output : outputs) {
    if (output.standardOutput) continue;
    int removed = 0;  // a killed run's temporary files of this output go, silently
    const bool opened = files.openCleaning(output.path, removed);
    // The entry just added is the last one. It is taken even when opening failed, since
    // cannotWrite reads the error through it. finishOutputs later compares these addresses, so
    // they must not change while more files are opened.
    output.file = &files.file(files.size() - 1);
    if (!opened) return cannotWrite(output);
  }
  return std::nullopt;
}

RunAttachments attachOutputs(std::vector<RunOutput>& outputs, const Options& options) {
  RunAttachments attachments;
  for (RunOutput& output : outputs) {
    rowOf(output).attach(output, options, attachments);
    // One output on standard output is enough to set the flag, and later outputs cannot clear it.
    attachments.standardOutputTaken = attachments.standardOutputTaken || output.standardOutput.has_value();
  }
  return attachments;
}

Problem writeOutputs(std::vector<RunOutput>& outputs, const RunResult& result) {
  for (RunOutput& output : outputs) {
    // Stops at the first message, but a failed write gives none: when the PNG's disk is full, the
    // SVG is still written and the failure surfaces in finishOutputs.
    if (auto problem = rowOf(output).write(output, result)) return problem;
  }
  return std::nullopt;
}

// Standard output has taken its output by now; the files are put in place
// together or not at all (StagedFiles).
std::optional<FinishProblem> finishOutputs(const std::vector<RunOutput>& outputs, StagedFiles& files,
                                           const DescriptorSink& transcriptOutput) {
  // Finds the output of a staged file by address, as the two lists are numbered differently: with
  // "--png - --svg a.svg" the SVG is staged file 0 but the second output.
  const auto staged = [&](std::size_t index) -> const RunOutput& {
    for (const RunOutput& output : outputs) {
      if (output.file == &files.file(index)) return output;
    }
    return outputs.front();  // every staged file is an output's
  };
  for (const RunOutput& output : outputs) {
    if (output.standardOutput && output.failed()) return FinishProblem{cannotWrite(output)};
  }
  // This and the other checks before commit() come while no target has been replaced, so they keep
  // the default status 2.
  if (const auto failure = files.firstFailure()) return FinishProblem{cannotWrite(staged(failure->index))};
  if (transcriptOutput.error != 0)
    return FinishProblem{message::cannotWriteTranscript(systemReason(transcriptOutput.error))};
  const auto failure = files.commit();
  if (!failure) return std::nullopt;
  const RunOutput& failed = staged(failure->index);
  const std::string reason = systemReason(failure->error);
  const std::string name(rowOf(failed).name);
  // The renames are done by this step, so the targets hold the new contents and the status must be
  // outputsChanged.
  if (failure->step == StagedFiles::Step::directorySync) {
    return FinishProblem{message::writtenNotSynced(name, failed.path.string(), reason), outputsChanged};
  }
  // A failure at any other step than the rename comes before the targets change, so the plain
  // message and status 2 apply.
  if (failure->step != StagedFiles::Step::rename) return FinishProblem{cannotWrite(failed)};
  if (failure->asBefore)
    return FinishProblem{message::notRenamedAllAsBefore(name, failed.path.string(), reason)};
  std::vector<std::pair<std::string, std::string>> left;  // each output and what it holds now
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Stands for both written and other, which the switch leaves as they are. If the SVG could not
    // be put back after the PDF's rename failed, the message may end "'a.svg' replaced, 'a.pdf'
    // kept".
    const char* state = "replaced";
    switch (failure->left[i]) {
      case AtomicOutput::TargetState::previous:
        state = "kept";
        break;
      case AtomicOutput::TargetState::missing:
        state = "missing";
        break;
      case AtomicOutput::TargetState::written:
      case AtomicOutput::TargetState::other:
        break;
    }
    // i counts staged files, as failure->left does, so an output on standard output does not
    // appear in the list.
    left.emplace_back(staged(i).path.string(), state);
  }
  return FinishProblem{message::notRenamedOutputsLeft(name, failed.path.string(), reason, left),
                       outputsChanged};
}

}  // namespace plot::render
