#pragma once

namespace farrowcast {

// What every launch does to the process before anything else, in one place: the attributes the
// application object must be made with, the identity the desktop knows the app by (AppIdentity), and the
// resources the libraries need registered.
class ProcessSetup final {
 public:
  ProcessSetup() = delete;

  // Before the application object exists.
  static void beforeApplication();
  // Right after it exists, before anything asks for a folder, a face or the icon.
  static void afterApplication();
};

}  // namespace farrowcast
