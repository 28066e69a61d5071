#pragma once

#include <QLabel>

namespace farrowcast {

// A label that keeps its text exactly as set but draws it on one line: line breaks and runs of white space
// show as one blank, leading and trailing ones not at all, and what does not fit is elided.
class OneLineLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit OneLineLabel(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace farrowcast
