#include "push/InstallationSaver.h"

#include <atomic>
#include <list>
#include <mutex>
#include <stdexcept>
#include <variant>

#include "backend/CommandRunner.h"
#include "platform/MainThread.h"
#include "platform/WorkQueue.h"
#include "push/BackendClient.h"
#include "push/InstallationRecord.h"
#include "push/RecordSaveAccess.h"
#include "push/SaveQueue.h"
#include "push/SaveSteps.h"

namespace farrowcast {
namespace {

BackendError cancelled() {
  BackendError error;
  error.code = BackendError::kConnectionFailed;
  error.message = "The save was cancelled.";
  error.details = {{"code", BackendError::kConnectionFailed}, {"error", *error.message}, {"temporary", true}};
  return error;
}

}  // namespace

struct InstallationSaver::Save {
  Save(std::shared_ptr<InstallationRecord> saved, SaveCompletion done)
      : record(std::move(saved)), completion(std::move(done)) {}

  const std::shared_ptr<InstallationRecord> record;
  const SaveCompletion completion;
  // Resolved when the save has ended, whatever its outcome; the record's next save waits for it.
  Promise<SaveQueue::Done> finished;
  // Set once the record is being created again after the backend no longer knew it.
  bool recreating = false;
  // Held from a first creation's sending until its outcome is stored, against other launches.
  std::optional<FileDescriptor> creation;
};

// Each RecordSaveAccess below lives only for steps that use nothing but the access and the save's steps,
// so the record's lock is released before the client, the runner or a completion is reached.
struct InstallationSaver::Core : std::enable_shared_from_this<Core> {
  Core(BackendClient& backendClient, CommandRunner& commandRunner, MainThread& main)
      : client(backendClient), runner(commandRunner), mainThread(main) {}

  // On the worker: the record's first pending change set is this save's, with the changes of an earlier
  // save that failed folded into it, so those go out now.
  void send(const std::shared_ptr<Save>& save) {
    InstallationRecord& record = *save->record;
    std::optional<BackendClient::CreationTurn> turn;
    if (!record.objectId()) {
      turn = client.awaitCreation([this] { return stopping.load(); });
      if (!turn && stopping)
        return;  // stop() reports it
      if (turn)
        save->creation = std::move(turn->lock);
    }
    BackendCommand command = [&] {
      RecordSaveAccess access(record);
      if (turn && turn->storedMeanwhile)
        save_steps::adoptIdentifierStoredMeanwhile(access, *turn->storedMeanwhile);
      return save_steps::buildCommand(access, access.firstChangeSet(), client.services().uuids);
    }();
    run(save, std::move(command));
  }

  void run(const std::shared_ptr<Save>& save, BackendCommand command) {
    const std::weak_ptr<Core> weak = weak_from_this();
    runner.runCommand(std::move(command)).then([weak, save](const CommandOutcome& outcome) {
      if (const auto core = weak.lock())
        core->worker.add([core = core.get(), save, outcome] { core->handleOutcome(save, outcome); });
    });
  }

  void handleOutcome(const std::shared_ptr<Save>& save, const CommandOutcome& outcome) {
    InstallationRecord& record = *save->record;
    std::optional<BackendError> error = [&]() -> std::optional<BackendError> {
      RecordSaveAccess access(record);
      std::optional<BackendError> failure;
      if (const auto* result = std::get_if<BackendCommandResult>(&outcome))
        failure = save_steps::mergeResult(access, result->result);
      else
        failure = std::get<BackendError>(outcome);
      if (failure)
        access.returnFirstChangeSet();
      return failure;
    }();
    client.storeInstallation(record);

    if (error && error->code == BackendError::kObjectNotFound && !save->recreating) {
      // The backend lost the record: create it again at once with every field, not waiting for any
      // other save; the outcome of that creation is this save's.
      save->recreating = true;
      BackendCommand command = [&] {
        RecordSaveAccess access(record);
        access.setObjectId(std::nullopt);
        access.setEveryCurrentFieldAgain();
        const auto changes = access.takeChangesForSave();  // a new record always has some
        return save_steps::buildCommand(access, *changes, client.services().uuids);
      }();
      run(save, std::move(command));
      return;
    }
    finish(save, std::move(error));
  }

  void finish(const std::shared_ptr<Save>& save, std::optional<BackendError> error) {
    save->creation.reset();
    {
      std::lock_guard lock(mutex);
      underWay.remove(save);
    }
    report(*save, std::move(error));
  }

  void report(const Save& save, std::optional<BackendError> error) {
    if (save.completion) {
      mainThread.post([completion = save.completion, error = std::move(error)] {
        completion(!error.has_value(), error);
      });
    }
    save.finished.resolve(SaveQueue::Done{});
  }

  // Cancels what is still under way, in the order the saves were requested: each one's changes fold
  // into the next pending set, as after a failed exchange.
  void stop() {
    stopping = true;
    worker.stop();
    std::list<std::shared_ptr<Save>> left;
    {
      std::lock_guard lock(mutex);
      left.swap(underWay);
    }
    for (const auto& save : left) {
      save->creation.reset();
      RecordSaveAccess(*save->record).returnFirstChangeSet();
    }
    for (const auto& save : left)
      report(*save, cancelled());
  }

  BackendClient& client;
  CommandRunner& runner;
  MainThread& mainThread;
  WorkQueue worker{1};
  std::atomic<bool> stopping = false;

  std::mutex mutex;
  std::list<std::shared_ptr<Save>> underWay;  // in the order requested
};

InstallationSaver::InstallationSaver(BackendClient& client, CommandRunner& runner, MainThread& mainThread)
    : core_(std::make_shared<Core>(client, runner, mainThread)) {}

InstallationSaver::~InstallationSaver() {
  core_->stop();
}

void InstallationSaver::saveInBackground(const std::shared_ptr<InstallationRecord>& record,
                                         SaveCompletion completion) {
  if (!record)
    throw std::invalid_argument("There is no record to save.");
  record->refreshAutomaticFields();

  auto save = std::make_shared<Save>(record, std::move(completion));
  bool nothingToSend = false;
  const SaveQueue::Entry entry = [&] {
    RecordSaveAccess access(*record);
    return access.saveQueue().enqueue([&] {
      if (!access.takeChangesForSave()) {
        nothingToSend = true;
        return;
      }
      std::lock_guard lock(core_->mutex);
      core_->underWay.push_back(save);
    });
  }();
  save->finished.pending().then(
      [finished = entry.finished](const SaveQueue::Done&) { finished.resolve(SaveQueue::Done{}); });
  if (nothingToSend) {
    core_->report(*save, std::nullopt);
    return;
  }

  const std::weak_ptr<Core> weak = core_;
  entry.predecessor.then([weak, save](const SaveQueue::Done&) {
    if (const auto core = weak.lock())
      core->worker.add([core = core.get(), save] { core->send(save); });
  });
}

}  // namespace farrowcast
