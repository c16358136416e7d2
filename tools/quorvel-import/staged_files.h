// Writing the import's files all together or not at all.
//
// Each file is written through an AtomicOutput (base/atomic_output.h): a
// temporary file beside its target in DIR, so nothing is renamed into place
// before every file is whole and on the disk. commit() first syncs every file,
// then renames them into place in the order they were added (so quorvel.par,
// added last, appears last). Temporary files that are not committed are removed
// when the object goes, on a failure, and on SIGINT, SIGTERM, SIGHUP and SIGPIPE.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_output.h"

namespace plot::import {

class StagedFiles {
 public:
  explicit StagedFiles(std::filesystem::path dir);

  // Writes contents to a temporary file for dir/name; false (and error set) when
  // it cannot be written.
  bool add(const std::string& name, const std::string& contents, std::string& error);

  // Syncs every file, then renames each into place; false (and error set) when
  // one fails. A failure while syncing leaves every target as it was; a failed
  // rename leaves the complete files renamed before it (quorvel.par comes last).
  bool commit(std::string& error);

 private:
  struct Staged {
    std::filesystem::path target;
    AtomicOutput file;
  };
  std::filesystem::path dir_;
  std::vector<Staged> staged_;
};

}  // namespace plot::import
