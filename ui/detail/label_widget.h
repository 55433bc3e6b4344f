#pragma once

// A label painted by the toolkit: ARGB text colour, a glow or shadow copy of the text behind it
// (effects 3 and 4), and auto-contrast against the window's background. Mouse input goes through
// to the window, so the window can be dragged by its labels too.

#include <QColor>
#include <QImage>
#include <QWidget>

#include "ui/handles.h"

namespace varnel::ui::detail {

struct LabelLook {
    QColor colour;
    QFont font;
    bool autoContrast = false;
    LabelEffect effect = LabelEffect::None;
    QColor effectColour;
};

class LabelWidget : public QWidget {
    Q_OBJECT
  public:
    LabelWidget(const QString& text, const LabelLook& look, QWidget* parent);

    QString text() const { return text_; }
    const LabelLook& look() const { return look_; }
    void setText(const QString& text);
    // The colour the text is drawn in after auto-contrast.
    QColor shownColour() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QImage effectImage() const;
    void paintEffect(QPainter& painter);

    QString text_;
    LabelLook look_;
    mutable QImage effectCache_;
};

}  // namespace varnel::ui::detail
