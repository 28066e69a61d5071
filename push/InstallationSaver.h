#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "backend/BackendError.h"

namespace farrowcast {

class BackendClient;
class CommandRunner;
class InstallationRecord;
class MainThread;

// Called once on the main thread when a background save has ended, after the record has been stored:
// whether it succeeded, and the error when it did not.
using SaveCompletion = std::function<void(bool succeeded, const std::optional<BackendError>& error)>;

// Saves installation records to the push backend in the background. A request does only the automatic
// refresh and the bookkeeping on the caller's thread; building the command, merging the reply and storing
// the record happen on the saver's own worker, one save of a record after the other.
//
// The client, the runner and the main thread must outlive the saver. Destroying the saver cancels the
// saves still under way: their changes return to the record's pending changes for its next save, and
// their completions are called with an error.
class InstallationSaver final {
 public:
  InstallationSaver(BackendClient& client, CommandRunner& runner, MainThread& mainThread);
  ~InstallationSaver();
  InstallationSaver(const InstallationSaver&) = delete;
  InstallationSaver& operator=(const InstallationSaver&) = delete;

  // Returns at once; the completion, when given, is called on the main thread.
  void saveInBackground(const std::shared_ptr<InstallationRecord>& record, SaveCompletion completion = {});

 private:
  struct Core;
  struct Save;
  std::shared_ptr<Core> core_;
};

}  // namespace farrowcast
