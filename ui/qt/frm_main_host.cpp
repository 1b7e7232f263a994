/*
 * Paints the message label so that a text too tall for it is shown shortened, and passes a run's
 * output on to the window. CaptionLabel measures with the same rectangle and flags it draws with,
 * so what fits by Fits also fits on screen. RunViewQt keeps no state beyond its two pointers; text
 * it puts into the label reaches the screen through CaptionLabel's paintEvent.
 */
#include "ui/qt/frm_main_host.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>

#include "startup/qt/platform.h"
#include "ui/common/caption_fit.h"

namespace mirvel {

QRect CaptionLabel::TextRect() const {
  // QLabel's own rule: the margin, and with a frame half an "x" of indent
  // on the sides the text is aligned to.
  QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  int inset = indent();
  // A negative indent() means Qt's automatic one. With a frame, no margin and an "x" 8 pixels
  // wide, the inset is 4, and left-aligned text starts 4 pixels further in.
  if (inset < 0 && frameWidth() != 0) inset = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
  if (inset > 0) {
    const Qt::Alignment align = alignment();
    if (align & Qt::AlignLeft) rect.setLeft(rect.left() + inset);
    if (align & Qt::AlignRight) rect.setRight(rect.right() - inset);
    if (align & Qt::AlignTop) rect.setTop(rect.top() + inset);
    if (align & Qt::AlignBottom) rect.setBottom(rect.bottom() - inset);
  }
  return rect;
}

int CaptionLabel::TextFlags() const {
  return int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
}

bool CaptionLabel::Fits(const QString& text) const {
  const QRect rect = TextRect();
  // The width is the real one, so lines wrap as they will when drawn; the huge height lets the
  // text take its full height, which is then compared with the real one.
  const QRect tall(rect.left(), rect.top(), rect.width(), 1 << 20);
  return fontMetrics().boundingRect(tall, TextFlags(), text).height() <= rect.height();
}

QString CaptionLabel::ShownText() const {
  // Text and size are handed over on each call, so setText needs no override to keep fitted_
  // current.
  fitted_.SetText(text().toStdString());
  fitted_.SetSize(width(), height());
  return QString::fromStdString(fitted_.Shown(
      [this](const std::string& shown) { return Fits(QString::fromStdString(shown)); }));
}

void CaptionLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (fitted_.SetSize(width(), height())) update();
}

void CaptionLabel::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  const bool whole = shown == text();
  const QString tip = whole ? QString() : text();
  // Set only on a change, because setToolTip sends the widget an event each time.
  if (toolTip() != tip) setToolTip(tip);
  if (whole) {
    QLabel::paintEvent(event);
    return;
  }
  // Calls QFrame's painting, not QLabel's, to get the frame alone; QLabel would draw the full text
  // beneath the shortened one.
  QFrame::paintEvent(event);
  QPainter painter(this);
  style()->drawItemText(&painter, TextRect(), TextFlags(), palette(), isEnabled(), shown,
                        foregroundRole());
}

RunViewQt::RunViewQt(QWidget* window, QLabel* label) : window_(window), label_(label) {}

void RunViewQt::ShowCaption(const std::string& text) {
  label_->setText(platform::FromNative(text));
}

void RunViewQt::PaintCaptionNow() { platform::RepaintNow(label_); }

void RunViewQt::ShowWaitPointer(bool wait) { platform::SetWaitPointer(wait); }

void RunViewQt::ShowMessage(const std::string& text) {
  platform::MsgBox(text, platform::kMsgExclamation, window_);
}

}  // namespace mirvel
