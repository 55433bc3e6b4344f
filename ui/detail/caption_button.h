#pragma once

// A button of a host window's caption: close, maximise or minimise, drawn as a white glyph that
// lights up under the mouse.

#include <QAbstractButton>

namespace varnel::ui::detail {

class CaptionButton : public QAbstractButton {
    Q_OBJECT
  public:
    enum class Kind { Close, Maximise, Minimise };

    CaptionButton(Kind kind, QWidget* parent);
    Kind kind() const { return kind_; }
    QSize sizeHint() const override { return QSize(30, 24); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Kind kind_;
};

}  // namespace varnel::ui::detail
