#include "ui/AlertView.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>

namespace farrowcast {
namespace {

constexpr QChar kEllipsis(0x2026);
constexpr QChar kZeroWidthSpace(0x200B);

// The labels of a message box guess rich text and open links by default; every one of them shows plain
// text here, and nothing in it reacts to the mouse but selection.
void makeLabelsPlain(QMessageBox& box) {
  for (QLabel* label : box.findChildren<QLabel*>()) {
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
}

// The last grapheme boundary at or before `position` in the first characters of `text` (only as many
// as needed are looked at, so a huge text costs no more than a short one).
qsizetype cutPosition(const QString& text, qsizetype position) {
  const QString head = text.left(position + 8);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
  graphemes.setPosition(position);
  if (!graphemes.isAtBoundary()) {
    const qsizetype previous = graphemes.toPreviousBoundary();
    return previous > 0 ? previous : position;
  }
  return position;
}

}  // namespace

QString AlertView::shownText(const QString& text, int maxCharacters, int maxLines) {
  qsizetype end = std::min<qsizetype>(text.size(), maxCharacters);
  // The line ends within the part kept: past `maxLines` lines the rest is cut.
  int lines = 1;
  for (qsizetype i = 0; i < end; ++i) {
    if (text.at(i) == QLatin1Char('\n') && ++lines > maxLines) {
      end = i;
      break;
    }
  }
  const bool cut = end < text.size();
  if (cut) {
    end = cutPosition(text, end);
  }
  QString shown;
  shown.reserve(end + end / kLongestUnbrokenRun + 1);
  int run = 0;
  for (qsizetype i = 0; i < end; ++i) {
    const QChar c = text.at(i);
    if (c.isSpace() || c == kZeroWidthSpace) {
      run = 0;
    } else if (++run > kLongestUnbrokenRun && !c.isLowSurrogate() && !c.isMark()) {
      shown.append(kZeroWidthSpace);
      run = 1;
    }
    shown.append(c);
  }
  if (cut) {
    shown.append(kEllipsis);
  }
  return shown;
}

AlertView::AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
                     QWidget* parent)
    : QMessageBox(parent) {
  setObjectName(QStringLiteral("alertView"));
  const QString shownTitle = shownText(title, kMaxShownTitleCharacters, kMaxShownTitleLines);
  const QString shownMessage = shownText(message, kMaxShownCharacters, kMaxShownLines);
  // Plain text before any text is set: a label given markup first would already have read it.
  setTextFormat(Qt::PlainText);
  makeLabelsPlain(*this);
  // The informative text's label is made by its first text, as one that guesses: a blank placeholder
  // makes it, so that it is plain before it is given the message.
  setInformativeText(QStringLiteral(" "));
  makeLabelsPlain(*this);
  setWindowTitle(shownText(title, kMaxShownWindowTitleCharacters, 1));
  setText(shownTitle);
  setInformativeText(shownMessage);
  setIcon(QMessageBox::NoIcon);
  cancel_ = addButton(cancelButtonTitle, QMessageBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  cancel_->setAccessibleName(cancelButtonTitle);
  setDefaultButton(qobject_cast<QPushButton*>(cancel_));
  setEscapeButton(cancel_);
  setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
  setAccessibleName(shownTitle);
  setAccessibleDescription(shownMessage);
}

void AlertView::changeEvent(QEvent* event) {
  QMessageBox::changeEvent(event);
  // A change of style gives the labels the style's interaction again, links included.
  if (event->type() == QEvent::StyleChange) {
    makeLabelsPlain(*this);
  }
}

}  // namespace farrowcast
