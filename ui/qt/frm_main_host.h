// What frmMain shows of a comparison run: what the run's session hands the
// window's thread goes into the label, the pointer and the message box.
#pragma once

#include <QLabel>

#include "ui/common/caption_fit.h"
#include "ui/common/run_session.h"

class QWidget;

namespace mirvel {

// lblMsg: its text() stays the run's text. While that does not fit, the
// label shows it with the path line shortened in the middle (FitCaption),
// every other line whole, and the whole text in its tooltip.
class CaptionLabel final : public QLabel {
 public:
  using QLabel::QLabel;

  // What the label shows for its text at its present size.
  QString ShownText() const;
  // Whether text shows whole in the label, wrapped as the label wraps it.
  bool Fits(const QString& text) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A new size paints the label whole, its text fitted anew.
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Where the text goes, as QLabel places it.
  QRect TextRect() const;
  int TextFlags() const;

  mutable FittedCaption fitted_;
};

class RunViewQt final : public RunView {
 public:
  RunViewQt(QWidget* window, QLabel* label);

  void ShowCaption(const std::string& text) override;
  void PaintCaptionNow() override;
  void ShowWaitPointer(bool wait) override;
  void ShowMessage(const std::string& text) override;

 private:
  QWidget* window_;
  QLabel* label_;
};

}  // namespace mirvel
