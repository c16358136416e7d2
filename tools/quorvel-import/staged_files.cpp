// Temporary files renamed into place, through the shared atomic outputs.
#include "tools/quorvel-import/staged_files.h"

#include <utility>

#include "base/process.h"

namespace plot::import {

StagedFiles::StagedFiles(std::filesystem::path dir) : dir_(std::move(dir)) {}

bool StagedFiles::add(const std::string& name, const std::string& contents, std::string& error) {
  Staged staged{dir_ / name, AtomicOutput()};
  if (!staged.file.open(staged.target) || !staged.file.write(contents.data(), contents.size())) {
    error = "cannot write " + staged.target.string() + ": " + systemReason(staged.file.error());
    // Clearing drops the files added earlier too, so one failed add() gives up the whole set.
    staged_.clear();
    return false;
  }
  // Only a completely written file joins the list, so commit() has no partial one to rename.
  staged_.push_back(std::move(staged));
  return true;
}

bool StagedFiles::commit(std::string& error) {
  for (Staged& staged : staged_) {
    if (!staged.file.sync()) {
      error = "cannot write " + staged.target.string() + ": " + systemReason(staged.file.error());
      // The error text must be built before this, since staged refers to an element that clear()
      // destroys.
      staged_.clear();
      return false;
    }
  }
  for (Staged& staged : staged_) {
    if (!staged.file.commit()) {
      error =
          "cannot rename a file into " + staged.target.string() + ": " + systemReason(staged.file.error());
      staged_.clear();
      return false;
    }
  }
  // With the list empty, a second commit() has nothing to do and returns true.
  staged_.clear();
  return true;
}

}  // namespace plot::import
