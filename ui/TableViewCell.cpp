#include "ui/TableViewCell.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/Palette.h"

namespace farrowcast {

namespace {
constexpr int kSelectionFrame = 2;
}  // namespace

TableViewCell::TableViewCell(QString reuseIdentifier, QWidget* parent)
    : QWidget(parent), reuseIdentifier_(std::move(reuseIdentifier)), contentView_(new QWidget(this)) {
  setObjectName(QStringLiteral("tableViewCell"));
  contentView_->setObjectName(QStringLiteral("contentView"));
  textLabel_ = new QLabel(contentView_);
  textLabel_->setObjectName(QStringLiteral("textLabel"));
  textLabel_->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(this);
  // The frame around the content shows the selection.
  layout->setContentsMargins(kSelectionFrame, kSelectionFrame, kSelectionFrame, kSelectionFrame);
  layout->addWidget(contentView_);
  setAutoFillBackground(true);
  paintSelection();
}

TableViewCell::~TableViewCell() = default;

void TableViewCell::setSelected(bool selected) {
  if (selected == selected_) {
    return;  // every configure sets it: a new palette would be sent down to every child again
  }
  selected_ = selected;
  paintSelection();
}

void TableViewCell::paintSelection() {
  const QColor frame = selected_ ? palette().color(QPalette::Active, QPalette::Highlight) : QColor(Qt::black);
  QPalette own = palette();
  own.setColor(QPalette::Window, frame);
  setPalette(own);
  // The content keeps its own palette; only the frame changes.
}

QString TableViewCell::accessibleRowName() const {
  return textLabel_->text().trimmed();
}

}  // namespace farrowcast
