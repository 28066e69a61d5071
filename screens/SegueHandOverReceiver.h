#pragma once

#include <QtPlugin>

#include "screens/SegueHandOver.h"

namespace farrowcast {

// A screen a segue opens that takes what the opening screen hands over (SegueHandOver). The opener finds it
// with qobject_cast and needs no screen class: the web screens live in a library loaded later.
class SegueHandOverReceiver {
 public:
  // A hand-over the screen has no use for is ignored.
  virtual void receiveHandOver(const SegueHandOver& handOver) = 0;

 protected:
  ~SegueHandOverReceiver() = default;
};

}  // namespace farrowcast

#define FarrowcastSegueHandOverReceiver_iid "org.farrowcast.Farrowcast.SegueHandOverReceiver/1"
Q_DECLARE_INTERFACE(farrowcast::SegueHandOverReceiver, FarrowcastSegueHandOverReceiver_iid)
