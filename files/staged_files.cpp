// Output files put in place together (staged_files.h).
#include "files/staged_files.h"

namespace plot {

namespace {

StagedFiles::Failure failureAt(std::size_t index, StagedFiles::Step step, int error) {
  StagedFiles::Failure failure;
  failure.index = index;
  failure.step = step;
  failure.error = error;
  return failure;
}

}  // namespace

bool StagedFiles::open(const std::filesystem::path& target) {
  // A deque's push_back leaves earlier elements where they are, so references handed out by file()
  // survive later opens; a vector could move them.
  files_.push_back({target, AtomicOutput()});
  return files_.back().file.open(target, owner_);
}

bool StagedFiles::openCleaning(const std::filesystem::path& target, int& removed) {
  if (!open(target)) return false;
  removed += files_.back().file.removeStaleTemporaries();
  return true;
}

std::optional<StagedFiles::Failure> StagedFiles::firstFailure() const {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].file.failed()) return failureAt(i, Step::write, files_[i].file.error());
  }
  return std::nullopt;
}

std::optional<StagedFiles::Failure> StagedFiles::fail(std::size_t index, Step step) {
  // The errno is copied out before discard() touches the same files.
  const Failure failure = failureAt(index, step, files_[index].file.error());
  discard();
  return failure;
}

std::optional<StagedFiles::Failure> StagedFiles::sync() {
  if (auto failure = firstFailure()) {
    discard();
    return failure;
  }
  // All syncs come before the first rename, so a failure here has changed no target.
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!files_[i].file.sync()) return fail(i, Step::sync);
  }
  return std::nullopt;
}

std::optional<StagedFiles::Failure> StagedFiles::place(std::size_t index) {
  // Unlike commit(), this does not ask placed(), and it leaves the other staged files alone.
  if (!files_[index].file.commit()) return failureAt(index, Step::rename, files_[index].file.error());
  return std::nullopt;
}

std::optional<StagedFiles::Failure> StagedFiles::commit() {
  if (auto failure = sync()) return failure;
  for (Staged& staged : files_) staged.file.keepPrevious();
  std::optional<Failure> unsynced;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    AtomicOutput& file = files_[i].file;
    if (file.commit()) continue;
    // Not placed means the rename itself failed, so the earlier ones are undone; a placed file
    // only missed its directory sync.
    if (!file.placed()) return putBack(failureAt(i, Step::rename, file.error()));
    // Only the first such failure is kept: if files 1 and 2 both fail here, index 1 is returned.
    if (!unsynced) unsynced = failureAt(i, Step::directorySync, file.error());
  }
  // Dropped only after the last rename, since putBack() needs the kept files until then.
  for (Staged& staged : files_) staged.file.dropPrevious();
  return unsynced;
}

// After a failed rename: the files placed so far put back, last first, then
// each target looked at as it is now.
StagedFiles::Failure StagedFiles::putBack(Failure failure) {
  // The test comes before the decrement, so three files give 2, 1, 0 and none gives no pass.
  // Results are ignored because targetState() below tells the outcome.
  for (std::size_t i = files_.size(); i-- > 0;) static_cast<void>(files_[i].file.restorePrevious());
  failure.asBefore = true;
  failure.left.clear();
  for (const Staged& staged : files_) {
    const AtomicOutput::TargetState state = staged.file.targetState();
    failure.left.push_back(state);
    // A missing target counts as unchanged only if there was no file before.
    const bool same = state == AtomicOutput::TargetState::previous ||
                      (state == AtomicOutput::TargetState::missing && !staged.file.hadPrevious());
    if (!same) failure.asBefore = false;
  }
  discard();
  return failure;
}

void StagedFiles::discard() {
  for (Staged& staged : files_) staged.file.discard();
}

}  // namespace plot
