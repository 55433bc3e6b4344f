#pragma once

// The toolkit's list view: a flat QTreeWidget with grid lines by flags, rows selected by a right
// press, and a right-click signal for a release over the row (or the empty area) pressed on.

#include <QTreeWidget>

#include <optional>

namespace varnel::ui::detail {

class ListViewWidget : public QTreeWidget {
    Q_OBJECT
  public:
    ListViewWidget(int gridLines, QWidget* parent);
    int gridLines() const { return gridLines_; }

  signals:
    void rightClicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // 1-based row under a viewport position, 0 for none.
    int rowAt(const QPoint& position) const;

    int gridLines_;
    std::optional<int> rightPressedRow_;
};

}  // namespace varnel::ui::detail
