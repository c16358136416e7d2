// Output files put in place together (staged_files.h).
#include "files/staged_files.h"

namespace plot {

bool StagedFiles::open(const std::filesystem::path& target) {
  files_.push_back({target, AtomicOutput()});
  return files_.back().file.open(target, owner_);
}

std::optional<StagedFiles::Failure> StagedFiles::firstFailure() const {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].file.failed()) return Failure{i, Step::write, files_[i].file.error()};
  }
  return std::nullopt;
}

std::optional<StagedFiles::Failure> StagedFiles::fail(std::size_t index, Step step) {
  const Failure failure{index, step, files_[index].file.error()};
  discard();
  return failure;
}

std::optional<StagedFiles::Failure> StagedFiles::sync() {
  if (auto failure = firstFailure()) {
    discard();
    return failure;
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!files_[i].file.sync()) return fail(i, Step::sync);
  }
  return std::nullopt;
}

std::optional<StagedFiles::Failure> StagedFiles::place(std::size_t index) {
  if (!files_[index].file.commit()) return Failure{index, Step::rename, files_[index].file.error()};
  return std::nullopt;
}

std::optional<StagedFiles::Failure> StagedFiles::commit() {
  if (auto failure = sync()) return failure;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (auto failure = place(i)) {
      discard();
      return failure;
    }
  }
  return std::nullopt;
}

void StagedFiles::discard() {
  for (Staged& staged : files_) staged.file.discard();
}

}  // namespace plot
