/*
 * Implements the desktop application object: a registration request queues an answer on the main
 * thread, which loads or makes the device token and reports it, or the failure, to the delegate.
 * The token is kept as lower hex text in a private folder and remade from the random source when
 * absent or malformed. Activity, termination and arriving pushes reach the delegate only while one
 * is set.
 */
#include "app/delegate/DesktopApplication.h"

#include <openssl/rand.h>

#include <string>
#include <string_view>

#include "platform/MainThread.h"
#include "platform/NumberText.h"
#include "platform/PrivateFolder.h"

namespace farrowcast {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Gives the digit's value 0 to 15, or -1 for any character outside kHexDigits, so upper-case
// digits are refused.
int digitValue(char digit) {
  const std::string_view digits(kHexDigits);
  const auto at = digits.find(digit);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The token kept on disk: exactly 64 lower-case hexadecimal digits, else nothing.
std::optional<std::vector<std::uint8_t>> tokenFromText(std::string_view text) {
  // A 32-byte token needs 64 digits; any other length, empty included, is refused.
  if (text.size() != DesktopApplication::kTokenSize * 2) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(DesktopApplication::kTokenSize);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digitValue(text[i]);
    const int low = digitValue(text[i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    // Two digits make one byte, high digit first: "a7" gives 10 * 16 + 7 = 167.
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

bool opensslRandomBytes(std::span<std::uint8_t> bytes) {
  // RAND_bytes returns 1 on success and any other value on failure.
  return RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
}

}  // namespace

DesktopApplication::DesktopApplication(MainThread& mainThread, std::filesystem::path dataFolder,
                                       bool backendConfigured, RandomBytes random)
    : mainThread_(mainThread),
      folder_(std::move(dataFolder) / kFolderName),
      backendConfigured_(backendConfigured),
      random_(random ? std::move(random) : RandomBytes(opensslRandomBytes)),
      self_(std::make_shared<DesktopApplication*>(this)) {}

DesktopApplication::~DesktopApplication() = default;

void DesktopApplication::registerForRemoteNotificationTypes(unsigned) {
  // Answering later keeps the promise that the answer arrives after this call returns; the weak
  // pointer drops the answer if the application was destroyed first.
  mainThread_.post([weak = std::weak_ptr(self_)] {
    if (const auto self = weak.lock()) {
      (*self)->answer();
    }
  });
}

void DesktopApplication::deliverRemoteNotification(const nlohmann::json& payload) {
  if (delegate_) {
    delegate_->didReceiveRemoteNotification(*this, payload);
  }
}

void DesktopApplication::setActive(bool active) {
  if (!delegate_) {
    return;
  }
  if (active) {
    delegate_->applicationDidBecomeActive(*this);
  } else {
    delegate_->applicationWillResignActive(*this);
  }
}

void DesktopApplication::terminate() {
  if (delegate_) {
    delegate_->applicationWillTerminate(*this);
  }
}

void DesktopApplication::answer() {
  if (!delegate_) {
    return;
  }
  // The variant holds either the token or the failure, so exactly one of the two delegate
  // callbacks follows.
  auto token = deviceToken();
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&token)) {
    delegate_->didRegisterForRemoteNotificationsWithDeviceToken(*this, *bytes);
  } else {
    delegate_->didFailToRegisterForRemoteNotificationsWithError(*this, std::get<RegistrationError>(token));
  }
}

std::variant<std::vector<std::uint8_t>, RegistrationError> DesktopApplication::deviceToken() const {
  if (!backendConfigured_) {
    return RegistrationError{kNoBackend, "this build has no push backend settings (code 1)"};
  }
  const PrivateFolder folder(folder_);
  const auto read = folder.readFile(kTokenFileName);
  if (const auto* kept = std::get_if<std::string>(&read)) {
    if (auto token = tokenFromText(*kept)) {
      return std::move(*token);
    }
  }
  // None kept yet, or what is kept is not a token: a new one replaces it.
  std::vector<std::uint8_t> token(kTokenSize);
  // A failed random source leaves the kept file untouched and reports code 2.
  if (!random_(token)) {
    return RegistrationError{kTokenNotMade, "the device token could not be made: no random bytes (code 2)"};
  }
  // The new token is returned only after it is kept, so the next launch reads the same bytes.
  if (const auto failure = folder.replaceFile(kTokenFileName, NumberText::lowerHex(token))) {
    return RegistrationError{kTokenNotKept, "the device token could not be kept in " + folder_.string() +
                                                ": " + failure->reason + " (code 3)"};
  }
  return token;
}

}  // namespace farrowcast
