/*
 * Runs the devserver as a child process and talks to its backend over TLS. start builds arguments
 * and an environment carrying the client key, then forks and execs. It reads the child's single
 * ready line for the show and backend addresses and a CA path, and reads a control token from the
 * state folder. get and post create a verifying client per call with that CA and the token as
 * bearer auth. stop ends the child, and afterwards both report the server as not running.
 */
#include "tests/support/DevServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace farrowcast::test {
namespace {

// Any inherited variable starting with this name is dropped from the child's environment and
// replaced by one carrying options.clientKey.
constexpr const char* kKeyVariable = "FARROWCAST_DEVSERVER_CLIENT_KEY";
constexpr auto kReadyWithin = std::chrono::seconds(30);
constexpr auto kStopWithin = std::chrono::seconds(10);

// One line from the child's output, or nothing at its end or when the deadline passes.
std::optional<std::string> readLine(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string line;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::nullopt;
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return std::nullopt;
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return std::nullopt;
    if (c == '\n')
      return line;
    line += c;
  }
}

std::string describeExit(int status) {
  if (WIFEXITED(status))
    return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return std::string("ended by signal ") + strsignal(WTERMSIG(status));
  return "ended";
}

}  // namespace

// The server is built with new because its constructor is not public; returning null destroys it,
// and its destructor stops any child still running.
std::unique_ptr<DevServer> DevServer::start(const Options& options, std::string& error) {
  std::unique_ptr<DevServer> server(new DevServer);
  // A private temporary folder is made only when root or stateDir is missing, and supplies "show"
  // and "state" subfolders for whichever one is.
  if (options.root.empty() || options.stateDir.empty())
    server->ownFolder_ = std::make_unique<TempDir>();
  const std::filesystem::path root = options.root.empty() ? server->ownFolder_->file("show") : options.root;
  server->stateDir_ = options.stateDir.empty() ? server->ownFolder_->file("state") : options.stateDir;
  std::filesystem::create_directories(root);

  // Backend port 0 leaves the choice to the child; start learns the port from the ready line.
  std::vector<std::string> arguments = {FARROWCAST_DEVSERVER_PATH,
                                        "--root",
                                        root.string(),
                                        "--state-dir",
                                        server->stateDir_,
                                        "--show-port",
                                        std::to_string(options.showPort),
                                        "--backend-port",
                                        "0",
                                        "--app-id",
                                        options.applicationId};
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable) {
    if (std::strncmp(*variable, kKeyVariable, std::strlen(kKeyVariable)) != 0)
      environment.emplace_back(*variable);
  }
  environment.push_back(std::string(kKeyVariable) + "=" + options.clientKey);
  // argv and envp point into the strings of arguments and environment, which stay alive until
  // execve.
  std::vector<char*> argv, envp;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  int fds[2];
  // O_CLOEXEC closes the read end in the child at exec; the copy dup2 puts on stdout does not
  // carry the flag, so the child's stdout stays open.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = "cannot make a pipe";
    return nullptr;
  }
  // Taken before fork so the child can tell whether its parent already changed.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    error = "cannot fork";
    return nullptr;
  }
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(fds[1], STDOUT_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // With the write end closed in the parent, readLine sees end of file once the child exits.
  server->pid_ = pid;
  server->output_ = fds[0];

  const auto line = readLine(server->output_, std::chrono::steady_clock::now() + kReadyWithin);
  // devserver: show URL backend URL ca PATH (the path may hold spaces)
  std::istringstream words(line.value_or(""));
  std::string tag, show, showUrl, backend, backendUrl, caWord, ca;
  words >> tag >> show >> showUrl >> backend >> backendUrl >> caWord;
  std::getline(words >> std::ws, ca);
  const std::string prefix = "https://127.0.0.1:";
  if (!line || tag != "devserver:" || show != "show" || backend != "backend" || caWord != "ca" ||
      ca.empty() || backendUrl.rfind(prefix, 0) != 0) {
    int status = 0;
    // When the child has already exited it is reaped here and pid_ is cleared, so the destructor
    // does not signal or wait on a finished process.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      server->pid_ = -1;
      error = "the devserver " + describeExit(status) + " before it was ready";
    } else {
      error = "the devserver gave no ready line: " + line.value_or("(nothing)");
    }
    return nullptr;
  }
  server->showUrl_ = showUrl;
  server->backendUrl_ = backendUrl;
  // atoi reads the digits after the prefix and stops at a slash or the end, giving 9443 in the
  // example above.
  server->backendPort_ = std::atoi(backendUrl.c_str() + prefix.size());
  server->caFile_ = ca;
  // Only the first line of the token file is used, and an empty one counts as missing.
  std::ifstream tokenFile(server->stateDir_ / "control-token");
  if (!std::getline(tokenFile, server->controlToken_) || server->controlToken_.empty()) {
    error = "the devserver wrote no control token";
    return nullptr;
  }
  return server;
}

DevServer::~DevServer() {
  stop();
}

// Sends SIGTERM and checks every 10 ms for up to 10 seconds, then falls back to SIGKILL. It
// returns false only when SIGKILL was needed. Both fields are reset, so repeated calls do nothing
// more.
bool DevServer::stop() {
  bool polite = true;
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopWithin;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
      polite = false;
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (output_ >= 0) {
    ::close(output_);
    output_ = -1;
  }
  return polite;
}

// Any missing reply, a non-200 status or a body that is not JSON gives nothing; parsing with
// exceptions off yields a discarded value instead of throwing.
std::optional<nlohmann::json> DevServer::get(const char* path) const {
  if (pid_ <= 0)
    return std::nullopt;
  httplib::SSLClient client("127.0.0.1", backendPort_);
  client.set_ca_cert_path(caFile_.c_str());
  client.enable_server_certificate_verification(true);
  client.set_read_timeout(10, 0);
  client.set_bearer_token_auth(controlToken_.c_str());
  const auto response = client.Get(path);
  if (!response || response->status != 200)
    return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(response->body, nullptr, false);
  if (value.is_discarded())
    return std::nullopt;
  return value;
}

// Like get, but it posts a JSON body and, when error is given, fills it with the reason: not
// running, no reply with httplib's error text, or the status and body.
std::optional<nlohmann::json> DevServer::post(const char* path, const std::string& body,
                                              std::string* error) const {
  if (pid_ <= 0) {
    if (error)
      *error = "the devserver is not running";
    return std::nullopt;
  }
  httplib::SSLClient client("127.0.0.1", backendPort_);
  client.set_ca_cert_path(caFile_.c_str());
  client.enable_server_certificate_verification(true);
  client.set_read_timeout(10, 0);
  client.set_bearer_token_auth(controlToken_.c_str());
  const auto response = client.Post(path, body, "application/json");
  if (!response) {
    if (error)
      *error = "no reply: " + httplib::to_string(response.error());
    return std::nullopt;
  }
  nlohmann::json value = nlohmann::json::parse(response->body, nullptr, false);
  if (response->status != 200 || value.is_discarded()) {
    if (error)
      *error = "status " + std::to_string(response->status) + ": " + response->body;
    return std::nullopt;
  }
  return value;
}

// The faults are serialised as JSON and posted; true means the backend answered 200 with JSON.
bool DevServer::addFaults(const nlohmann::json& faults, std::string* error) const {
  return post("/_emulator/faults", faults.dump(), error).has_value();
}

std::optional<nlohmann::json> DevServer::requests() const {
  return get("/_emulator/requests");
}
std::optional<nlohmann::json> DevServer::installations() const {
  return get("/_emulator/installations");
}
std::optional<nlohmann::json> DevServer::pendingFaults() const {
  return get("/_emulator/faults");
}
std::optional<nlohmann::json> DevServer::stats() const {
  return get("/_emulator/stats");
}
// Posts an empty JSON object; true only on a 200 reply with a JSON body.
bool DevServer::reset() const {
  return post("/_emulator/reset", "{}", nullptr).has_value();
}

}  // namespace farrowcast::test
