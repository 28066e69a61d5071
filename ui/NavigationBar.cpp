#include "ui/NavigationBar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/Palette.h"

namespace farrowcast {

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent), back_(new QPushButton(tr("Back"), this)), title_(new QLabel(this)) {
  setObjectName(QStringLiteral("navigationBar"));
  back_->setObjectName(QStringLiteral("backButton"));
  back_->setAccessibleName(tr("Back"));
  // The Back button is also pressed by the platform's standard Back key sequence.
  back_->setShortcut(QKeySequence::Back);
  back_->setFlat(true);
  title_->setObjectName(QStringLiteral("navigationTitle"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setTextFormat(Qt::PlainText);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);

  // Back keeps its width, the title takes the spare width, and the right-hand buttons sit in their
  // own row at the end.
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addWidget(back_, 0);
  layout->addWidget(title_, 1);
  right_ = new QHBoxLayout;
  right_->setSpacing(4);
  layout->addLayout(right_, 0);
  setAutoFillBackground(true);
  // The bar starts from the window colour it inherits, so its palette goes through
  // setBackgroundColor even when no colour is ever set.
  setBackgroundColor(palette().color(QPalette::Window));
}

void NavigationBar::setBackgroundColor(const QColor& color) {
  background_ = color;
  // With autoFillBackground on, the widget paints the Window colour of this palette behind its
  // children.
  setPalette(paletteOn(palette(), color));
}

void NavigationBar::setTitle(const QString& title) {
  title_->setText(title);
}

void NavigationBar::addRightBarButton(QAbstractButton* button) {
  // A null button is ignored. A button that is added is reparented to this bar through the layout,
  // and the bar then owns it.
  if (button != nullptr) {
    right_->addWidget(button);
  }
}

}  // namespace farrowcast
