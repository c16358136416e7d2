// Several output files put in place together, or none of them.
//
// Each file is written through an AtomicOutput (atomic_output.h): a temporary
// file beside its target, so nothing is renamed into place before every file is
// whole and on the disk. commit() first checks that no file failed, then syncs
// every file, keeps each target's previous file aside (a hard link beside it,
// AtomicOutput::keepPrevious), then renames them into place in the order they
// were opened (so a file opened last, such as the index of the others, appears
// last). A failure up to the syncs leaves every target as it was; after a failed
// rename the files placed before it are put back from the previous files kept
// aside, so that every target is as it was again (where that cannot be done,
// the failure tells what each target holds, checked against the directory). A
// failed directory sync after a rename goes on with the other files: every
// target then holds its new file, which may not be on the disk yet. Temporary
// and kept files are removed when the commit ends, when the object goes, on a
// failure, and on the signals AtomicOutput names (a signal in the middle of the
// renames leaves each target whole, old or new).
//
// The files stay where they are while the object lives (a writer may keep a
// file's sink() from its opening to the commit).
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/atomic_output.h"

namespace plot {

class StagedFiles {
 public:
  // owner names the temporary files (AtomicOutput::open); empty: hidden names.
  explicit StagedFiles(std::string owner = {}) : owner_(std::move(owner)) {}

  // Where a commit stopped: the file's index in opening order, the step and
  // the errno (the file's own error()).
  // directorySync: the file was renamed into place, the sync of its directory
  // failed (commit() placed every file all the same).
  enum class Step { write, sync, rename, directorySync };
  struct Failure {
    std::size_t index = 0;
    Step step = Step::write;
    int error = 0;
    // After commit()'s failed rename: whether every target is as it was, and
    // else what each holds (by index; previous: the file it held before).
    bool asBefore = true;
    std::vector<AtomicOutput::TargetState> left;
  };

  // Opens the temporary file for target as file(size() - 1); false when it
  // cannot be opened (that file's error() tells why; it stays in the list,
  // failed, so that indices keep to the opening order).
  bool open(const std::filesystem::path& target);
  // The same, then the temporary files of the owner's kind that a process which
  // is gone left for target are removed (AtomicOutput::removeStaleTemporaries);
  // the number removed is added to removed.
  bool openCleaning(const std::filesystem::path& target, int& removed);

  std::size_t size() const { return files_.size(); }
  AtomicOutput& file(std::size_t index) { return files_[index].file; }
  const AtomicOutput& file(std::size_t index) const { return files_[index].file; }
  const std::filesystem::path& target(std::size_t index) const { return files_[index].target; }

  // The first file that failed while being written, if any.
  std::optional<Failure> firstFailure() const;

  // Every file checked, synced, then renamed into place in opening order;
  // nothing when all are in place. After a failure every temporary file is
  // removed, and after a failed rename the targets renamed before it are put
  // back as they were (Failure::asBefore, Failure::left).
  std::optional<Failure> commit();

  // The steps of commit() for a writer that puts the files in place in its own
  // order: sync() checks and syncs every file (after a failure every one is
  // removed); place(index) renames one synced file over its target and syncs
  // the directory (after a failed rename its temporary file is removed; a failed
  // directory sync leaves it in place, as Step::rename with the errno).
  std::optional<Failure> sync();
  std::optional<Failure> place(std::size_t index);

  // Removes every temporary file not yet renamed into place.
  void discard();

 private:
  struct Staged {
    std::filesystem::path target;
    AtomicOutput file;
  };
  std::optional<Failure> fail(std::size_t index, Step step);
  Failure putBack(Failure failure);
  std::string owner_;
  std::deque<Staged> files_;
};

}  // namespace plot
