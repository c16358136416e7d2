// Writing the import's files all together or not at all.
//
// (For the merge: this is the import tool's own small stand-in for a shared
// atomic-output helper; it can be swapped for one without touching its callers.)
//
// Each file is written to a temporary name beside its target (".NAME.XXXXXX" in
// the same directory), flushed to the disk; commit renames them into place in the
// order they were added (so quorvel.par, added last, appears last) and flushes the
// directory. Temporary files that are not committed are removed when the object
// goes, on a failure, and on SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace plot::import {

class StagedFiles {
 public:
  explicit StagedFiles(std::filesystem::path dir);
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Writes contents to a temporary file for dir/name; false (and error set) when
  // it cannot be written.
  bool add(const std::string& name, const std::string& contents, std::string& error);

  // Renames every file into place; false (and error set) when a rename fails.
  bool commit(std::string& error);

 private:
  void removeTemporaries();
  std::filesystem::path dir_;
  struct Staged {
    std::filesystem::path temporary;
    std::filesystem::path target;
  };
  std::vector<Staged> staged_;
};

}  // namespace plot::import
