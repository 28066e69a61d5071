#pragma once

#include <QString>

#include "ui/OpenService.h"

namespace farrowcast {

// The desktop's open service: a scheme can be opened when `xdg-mime query default x-scheme-handler/SCHEME`
// names a handler, and opening runs `xdg-open URL` detached. The address travels as one argument of its
// own, never through a shell, so nothing in it is ever read as a command.
class XdgOpenService final : public OpenService {
 public:
  // The programs are found on PATH unless given as paths.
  explicit XdgOpenService(QString mimeProgram = QStringLiteral("xdg-mime"),
                          QString openProgram = QStringLiteral("xdg-open"));

  bool canOpenUrl(const QUrl& url) const override;
  bool openUrl(const QUrl& url) override;

  // How long the handler query may take before the scheme counts as not openable.
  static constexpr int kQueryTimeoutMs = 5000;

 private:
  QString mimeProgram_;
  QString openProgram_;
};

}  // namespace farrowcast
