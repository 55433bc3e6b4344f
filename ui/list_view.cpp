#include "ui/list_view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/fonts.h"
#include "ui/toolkit.h"

namespace varnel::ui::detail {
namespace {

class GridDelegate : public QStyledItemDelegate {
  public:
    GridDelegate(int gridLines, QObject* parent)
        : QStyledItemDelegate(parent), gridLines_(gridLines) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0x9a, 0xb4, 0xc8, 150));
        const QRect cell = option.rect;
        if (gridLines_ & kGridRows) {
            painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        }
        if (gridLines_ & kGridColumns) {
            painter->drawLine(cell.topRight(), cell.bottomRight());
        }
        painter->restore();
    }

  private:
    int gridLines_;
};

const char* kListStyle = R"(
QTreeWidget {
    background: rgba(250, 252, 255, 215);
    alternate-background-color: rgba(226, 238, 248, 215);
    border: 1px solid rgba(20, 60, 100, 120);
    border-radius: 3px;
    color: #17324d;
    selection-background-color: #2f8fd8;
    selection-color: white;
    outline: 0;
}
QTreeWidget::item { height: 20px; }
QTreeWidget:disabled { color: rgba(23, 50, 77, 110); }
QHeaderView::section {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f8fc, stop:1 #d6e4f0);
    color: #17324d;
    border: none;
    border-right: 1px solid #b3c8da;
    border-bottom: 1px solid #9fb8cd;
    padding: 2px 4px;
}
)";

}  // namespace

ListViewWidget::ListViewWidget(int gridLines, QWidget* parent)
    : QTreeWidget(parent), gridLines_(gridLines) {
    setFont(ToolkitFont({}));
    header()->setFont(ToolkitFont({}));
    setColumnCount(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setContextMenuPolicy(Qt::PreventContextMenu);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setItemDelegate(new GridDelegate(gridLines, this));
    setStyleSheet(kListStyle);
}

int ListViewWidget::rowAt(const QPoint& position) const {
    const QModelIndex index = indexAt(position);
    return index.isValid() ? index.row() + 1 : 0;
}

void ListViewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    const int row = rowAt(event->position().toPoint());
    rightPressedRow_ = row;
    if (row == 0) {
        clearSelection();
    } else {
        QTreeWidgetItem* item = topLevelItem(row - 1);
        setCurrentItem(item);
        item->setSelected(true);
    }
    event->accept();
}

void ListViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    const std::optional<int> pressed = rightPressedRow_;
    rightPressedRow_.reset();
    event->accept();
    const QPoint position = event->position().toPoint();
    if (pressed && viewport()->rect().contains(position) && *pressed == rowAt(position)) {
        emit rightClicked();
    }
}

}  // namespace varnel::ui::detail
