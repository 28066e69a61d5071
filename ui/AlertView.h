#pragma once

#include <QMessageBox>

namespace farrowcast {

// A message with one button. show() puts it above parent's window, window-modal, and returns at once;
// the alert closes itself and is deleted when its button is pressed.
//
// Its texts come from outside (a push's alert, a feed's title) and are shown as the characters they are:
// never read as markup, so nothing in them is loaded or clickable. A text too long for a screen is cut
// with an ellipsis, and a long unbroken word may wrap anywhere, so that the button always stays on screen.
class AlertView final : public QMessageBox {
  Q_OBJECT

 public:
  // What is shown of a message at most: characters, and lines of the text itself (wrapping adds more).
  static constexpr int kMaxShownCharacters = 800;
  static constexpr int kMaxShownLines = 12;
  static constexpr int kMaxShownTitleCharacters = 160;
  static constexpr int kMaxShownTitleLines = 2;
  // The window's own title, on one line: a message box grows to fit it.
  static constexpr int kMaxShownWindowTitleCharacters = 60;
  // A run of this many characters without a blank may be broken anywhere.
  static constexpr int kLongestUnbrokenRun = 32;

  AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
            QWidget* parent = nullptr);

  QAbstractButton* cancelButton() const { return cancel_; }

  // `text` as the alert shows it: at most `maxCharacters` characters and `maxLines` lines, cut at a
  // character boundary and ended with "…" when cut; long unbroken runs get invisible break opportunities.
  static QString shownText(const QString& text, int maxCharacters, int maxLines);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QAbstractButton* cancel_;
};

}  // namespace farrowcast
