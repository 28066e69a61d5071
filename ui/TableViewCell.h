#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace farrowcast {

// One row's widget, reused for other rows as the list scrolls. A reused cell keeps its earlier values until
// they are set again. Content goes into contentView().
class TableViewCell : public QWidget {
  Q_OBJECT

 public:
  explicit TableViewCell(QString reuseIdentifier, QWidget* parent = nullptr);
  ~TableViewCell() override;

  const QString& reuseIdentifier() const { return reuseIdentifier_; }
  QWidget* contentView() const { return contentView_; }
  // The cell's built-in text label, empty unless set.
  QLabel* textLabel() const { return textLabel_; }

  virtual void setSelected(bool selected);
  bool isSelected() const { return selected_; }

  // How screen readers name the row: the text label's text, trimmed.
  virtual QString accessibleRowName() const;

 private:
  void paintSelection();

  QString reuseIdentifier_;
  QWidget* contentView_;
  QLabel* textLabel_;
  bool selected_ = false;
};

}  // namespace farrowcast
