// The working directory an import writes: one import at a time, and a commit by
// which DIR never holds a quorvel.par whose trace files come from different
// imports, whatever fails and whenever the run is killed.
//
// The road of an import's outputs:
//   1. lockDirectory: DIR made when missing, then locked (flock on the directory
//      itself, so no lock file is left behind). The plots hold the same lock
//      shared while they read DIR (core/directory_lock.h): an import waits for
//      them, or for another import, up to 10 s and then refuses with a
//      message that says DIR is being read. The lock is taken before quorvel.par is looked at
//      and held to the end of the commit.
//   2. the checks and the output plan (files/output_plan.h): no output may be an
//      input, another output or the file standard output goes to, and no link
//      at an output is followed against the protected_symlinks rule;
//   3. removeLeftovers: what earlier imports that were killed or failed left in
//      DIR: their temporary files, and trace files that no quorvel.par lists
//      any more (found through the kept lists below);
//   4. every file staged through files/staged_files.h under a visible name that
//      says whose it is ("NAME.quorvel-import-PID-XXXXXX.tmp");
//   5. commitImport, under the lock, in these steps:
//      checkParameterFileAgain: without --force quorvel.par must still be absent;
//      syncStaged: every staged file is synced;
//      lookAtPrevious: when a new trace file would replace a file that the
//         previous quorvel.par lists (or quorvel.par cannot be read), the
//         previous quorvel.par is to be set aside, so that it never lists a new
//         trace; otherwise it stays and is replaced in one rename;
//      callerLastWord: the caller's last word (the summary goes to standard
//         output); a failure so far leaves DIR as it was;
//      setAsidePrevious: the previous quorvel.par renamed out of the way
//         ("quorvel.par.quorvel-import-PID-oldpar.tmp") when it is to be, or
//         else linked under that name: the kept list, which stays in DIR until
//         the traces only it lists are gone;
//      placeTraces: the trace files renamed into place, the directory synced
//         after each;
//      placeParameterFile: the new quorvel.par renamed into place last;
//      removePrevious: the trace files the previous quorvel.par listed that
//         this import does not write are removed (plain names in DIR only, never
//         an input of this run), then the kept list; nothing else in DIR is
//         touched.
//   A kill at any moment leaves either the previous import whole, or no
//   quorvel.par, or the new import whole (with, at worst, the previous
//   import's left-over trace files, its kept list and temporary files, which
//   the next import removes). A failure before setAsidePrevious changes nothing
//   (status refused); a failure after it is reported with what DIR holds, looked
//   up in DIR after the failure (status leftChanged), and leaves the kept list,
//   so that the next import removes the previous import's traces that no
//   quorvel.par lists.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/staged_files.h"

namespace plot::import {

// The parameter file's name in DIR.
inline constexpr const char* parameterName = "quorvel.par";

// The owner name of the import's temporary files.
inline constexpr const char* temporaryOwner = "quorvel-import";

// The lock on DIR; released when it goes, and DIR removed again then when this
// run made it and it is still empty (a refusal leaves no new directory).
class DirectoryLock {
 public:
  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Makes dir when it is missing, opens and locks it; a message (with the
  // reason) when it cannot, or when another import holds the lock.
  std::optional<std::string> lock(const std::filesystem::path& dir);

  int fd() const { return fd_; }

 private:
  void unmake();
  std::filesystem::path dir_;
  int fd_ = -1;
  bool madeDir_ = false;
};

// What removeLeftovers removed.
struct Leftovers {
  int temporaries = 0;  // temporary files (kept lists are not counted)
  int orphans = 0;      // trace files listed by no quorvel.par
};

// Under the lock, before anything is staged: removes what earlier imports that
// were killed or failed left in DIR (the road's step 3). writes are the trace
// names this import writes, inputs its inputs (never removed).
// - the traces of a kept list (the previous quorvel.par an import set aside and
//   kept until its traces are gone) that DIR's quorvel.par does not list: trace
//   files listed by no quorvel.par; then the kept list itself;
// - every temporary file "TRACE.quorvel-import-PID-XXXXXX.tmp" of the running
//   user where TRACE is quorvel.par, a name DIR's quorvel.par or a kept list
//   lists, or a name in writes. Under the lock no other import can be writing,
//   so each is stale whatever its PID (a killed import's process id may live on
//   in another PID namespace). Other names are a user's files and stay.
Leftovers removeLeftovers(const std::filesystem::path& dir, int dirFd, const std::vector<std::string>& writes,
                          const std::vector<std::filesystem::path>& inputs);

// The file names that quorvel.par at path lists (the first word of each of its
// file lines); nothing when it cannot be read or its first line gives no count.
std::optional<std::vector<std::string>> listedFiles(const std::filesystem::path& path);

struct CommitRequest {
  std::filesystem::path dir;
  int dirFd = -1;  // DirectoryLock::fd()
  bool force = false;
  std::size_t traces = 0;                     // files 0 .. traces-1 are traces, then quorvel.par
  std::vector<std::filesystem::path> inputs;  // never removed
  // Called once everything is checked and synced, just before the first change
  // to DIR; a message refuses the commit, DIR left as it was.
  std::function<std::optional<std::string>()> beforeChanges;
};

struct CommitResult {
  int status = 0;       // written, refused or leftChanged (import.h)
  std::string message;  // empty when written
};

// The commit (step 5 of the road at the top of this file) of the files staged
// as the request says.
CommitResult commitImport(StagedFiles& files, const CommitRequest& request);

}  // namespace plot::import
