#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace farrowcast {

class ScreenController;

// The segues of the screen layout: identifier → a factory of the destination screen. A screen fires one
// through ScreenController::performSegueWithIdentifier. Usually owned by the window whose screens use it.
class SegueRegistry final : public QObject {
  Q_OBJECT

 public:
  explicit SegueRegistry(QObject* parent = nullptr) : QObject(parent) {}

  using Factory = std::function<std::unique_ptr<ScreenController>()>;

  // Replaces any factory registered under the same identifier.
  void registerSegue(const QString& identifier, Factory factory);
  bool contains(const QString& identifier) const;
  // A fresh destination for the identifier; nothing when none is registered.
  std::unique_ptr<ScreenController> instantiateDestination(const QString& identifier) const;

 private:
  std::map<QString, Factory> factories_;
};

}  // namespace farrowcast
