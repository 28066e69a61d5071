// devserver: the demo show over plain HTTP and the backend emulator over TLS, on 127.0.0.1 only.
#include <httplib.h>
#include <openssl/rand.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/PrivateFolder.h"
#include "tools/devserver/BackendEmulator.h"
#include "tools/devserver/ShowHost.h"
#include "tools/devserver/TlsCertificates.h"

namespace {

constexpr const char* kUsage =
    "usage: devserver --root DIR --state-dir DIR [--show-port N] [--backend-port N]\n"
    "                 [--app-id ID] [--client-key KEY] [--show-log FILE]\n"
    "Serves the show in DIR on http://127.0.0.1:N and the backend emulator on https://127.0.0.1:N.\n"
    "Port 0 picks a free port. The run's CA certificate is written to STATE/ca.pem.\n"
    "--show-log appends one line per request to the show: the method, the address as asked for, the status.\n"
    "The emulator's control API (/_emulator/) needs \"Authorization: Bearer TOKEN\" with the run's token\n"
    "from STATE/control-token.\n"
    "Without --app-id and a client key the backend expects the demo preset's pair.\n"
    "The client key may also come from the environment (FARROWCAST_DEVSERVER_CLIENT_KEY).\n";

// The demo preset's values (CMakePresets.json), for a devserver started without any.
constexpr const char* kDemoApplicationId = "DemoApplicationId0000000000000000000000";
constexpr const char* kDemoClientKey = "DemoClientKey000000000000000000000000000";

struct Options {
  std::string root;
  std::string stateDir;
  int showPort = 47831;
  int backendPort = 47832;
  std::string appId;
  std::string clientKey;
  std::string showLog;
};

bool parse(int argc, char** argv, Options& options) {
  if (const char* key = std::getenv("FARROWCAST_DEVSERVER_CLIENT_KEY"))
    options.clientKey = key;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc)
      return false;
    const std::string value = argv[++i];
    if (arg == "--root")
      options.root = value;
    else if (arg == "--state-dir")
      options.stateDir = value;
    else if (arg == "--show-port")
      options.showPort = std::atoi(value.c_str());
    else if (arg == "--backend-port")
      options.backendPort = std::atoi(value.c_str());
    else if (arg == "--app-id")
      options.appId = value;
    else if (arg == "--client-key")
      options.clientKey = value;
    else if (arg == "--show-log")
      options.showLog = value;
    else
      return false;
  }
  return !options.root.empty() && !options.stateDir.empty();
}

// The address as the client sent it, with control characters and bytes past ASCII written as %XX, so that
// one request is one line and what the client asked for stays visible.
std::string printableTarget(const std::string& target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char byte : target) {
    if (byte < 0x21 || byte > 0x7E) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

// A fresh token for this run's control API: 32 random bytes in hex.
std::optional<std::string> makeControlToken() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0xF];
  }
  return token;
}

int bindOrPick(httplib::Server& server, int port) {
  if (port == 0)
    return server.bind_to_any_port("127.0.0.1");
  return server.bind_to_port("127.0.0.1", port) ? port : -1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace farrowcast::devserver;
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << kUsage;
    return 2;
  }
  // Without an identifier and a key the emulator could verify nothing; the demo preset's pair is the
  // one a bare start most likely serves. Half a pair is a mistake worth stopping for.
  if (options.appId.empty() && options.clientKey.empty()) {
    options.appId = kDemoApplicationId;
    options.clientKey = kDemoClientKey;
    std::cerr << "devserver: no --app-id or --client-key given; the backend expects the demo "
                 "preset's application id and client key\n";
  } else if (options.appId.empty() || options.clientKey.empty()) {
    std::cerr << "devserver: the backend needs both --app-id and a client key (--client-key or "
                 "FARROWCAST_DEVSERVER_CLIENT_KEY)\n";
    return 2;
  }
  std::error_code folderError;
  std::filesystem::create_directories(options.stateDir, folderError);
  if (folderError) {
    std::cerr << "devserver: cannot create " << options.stateDir << ": " << folderError.message() << "\n";
    return 1;
  }
  // A client that hangs up while a TLS reply is written must not end the server.
  std::signal(SIGPIPE, SIG_IGN);

  std::string error;
  const auto certificates = TlsCertificates::generate(options.stateDir, error);
  if (!certificates) {
    std::cerr << "devserver: cannot make TLS certificates: " << error << "\n";
    return 1;
  }

  httplib::Server show;
  ShowHost host(options.root);
  host.mount(show);
  std::ofstream showLog;
  std::mutex showLogMutex;
  if (!options.showLog.empty()) {
    showLog.open(options.showLog, std::ios::app);
    if (!showLog) {
      std::cerr << "devserver: cannot open " << options.showLog << "\n";
      return 1;
    }
    // Written as each request ends, so that a test reading the file sees every request answered so far.
    show.set_logger([&](const httplib::Request& request, const httplib::Response& response) {
      const std::lock_guard lock(showLogMutex);
      showLog << request.method << ' ' << printableTarget(request.target) << ' ' << response.status
              << std::endl;
    });
  }

  httplib::SSLServer backend(certificates->serverCertificate.c_str(), certificates->serverKey.c_str());
  if (!backend.is_valid()) {
    std::cerr << "devserver: the TLS server could not load its certificate\n";
    return 1;
  }
  // Written before the server listens, so that whoever sees the ready line can read it.
  const auto token = makeControlToken();
  if (!token) {
    std::cerr << "devserver: cannot make the control token\n";
    return 1;
  }
  if (auto failure =
          farrowcast::PrivateFolder(options.stateDir).replaceFile("control-token", *token + "\n")) {
    std::cerr << "devserver: cannot write the control token: " << failure->reason << "\n";
    return 1;
  }
  BackendEmulatorOptions emulatorOptions;
  emulatorOptions.applicationId = options.appId;
  emulatorOptions.clientKey = options.clientKey;
  emulatorOptions.storeFile = std::filesystem::path(options.stateDir) / "installations.json";
  emulatorOptions.controlToken = *token;
  BackendEmulator emulator(std::move(emulatorOptions));
  emulator.mount(backend);

  const int showPort = bindOrPick(show, options.showPort);
  const int backendPort = bindOrPick(backend, options.backendPort);
  if (showPort < 0 || backendPort < 0) {
    std::cerr << "devserver: cannot listen on 127.0.0.1 (port in use?)\n";
    return 1;
  }

  // Blocked before any thread starts, so that every thread inherits it and only sigwait sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread showThread([&] { show.listen_after_bind(); });
  std::thread backendThread([&] { backend.listen_after_bind(); });
  // Tests and scripts wait for this line.
  std::cout << "devserver: show http://127.0.0.1:" << showPort
            << "/ backend https://127.0.0.1:" << backendPort << " ca " << certificates->caCertificate.string()
            << std::endl;

  int received = 0;
  sigwait(&signals, &received);
  emulator.stop();
  show.stop();
  backend.stop();
  showThread.join();
  backendThread.join();
  return 0;
}
