#pragma once

// The toolkit's list view: a flat QTreeView with grid lines by flags, several rows selected by
// Ctrl and Shift clicks and Ctrl+A, rows sorted by a click on a column's caption, a row selected
// alone by a right press outside the selection, a
// right-click signal for a release over the row (or the empty area) pressed on, and a text painted
// in the middle of its empty area, with a turning spinner while it is busy.
//
// The cells are kept as the GBK bytes they were given and become Unicode only when the view asks
// for a cell's text to paint it or to show its tooltip, so a page of thousands of hits converts
// just the rows in sight. Rows and columns count from 1 at this interface; a row or column out of
// range is ignored and reads as empty text.

#include <QAbstractTableModel>
#include <QTimer>
#include <QTreeView>

#include <optional>
#include <string>
#include <vector>

#include "ui/detail/backdrop.h"

#include "ui/toolkit.h"

namespace varnel::ui::detail {

// The rows behind a list view, 0-based as Qt's models are.
class ListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void appendColumn(const QString& caption);
    void setSortKey(int column, ListSortKey key, KeylessCells keyless);
    // Moves the rows into the column's order (see SetListColumnSortKey); the views' selections
    // and current rows move with them. A column out of range leaves the rows.
    void sortRows(int column, Qt::SortOrder order);
    // Inserts a row before `row` (0 to the row count) with the first cell given.
    void addRow(int row, std::string firstCell);
    void setCell(int row, int column, std::string text);
    // nullptr for a cell out of range.
    const std::string* cell(int row, int column) const;
    void clearRows();

  private:
    using Row = std::vector<std::string>;
    struct RowSpan {
        int first;
        int last;
    };

    // Views hear of changed cells once per turn of the event loop, for all rows changed since:
    // a fill of thousands of cells would otherwise notify them thousands of times before they
    // paint even once.
    void noteChangedRow(int row);
    void announceChangedRows();

    // The rows' present indexes in the column's order.
    std::vector<std::size_t> orderedRows(int column, Qt::SortOrder order) const;
    // Row newOrder[i] becomes row i.
    void moveRows(const std::vector<std::size_t>& newOrder);

    std::vector<QString> captions_;
    std::vector<ListSortKey> sortKeys_;  // per column; empty: by the text
    std::vector<KeylessCells> keyless_;  // per column
    std::vector<Row> rows_;
    std::vector<std::size_t> arrivals_;  // per row, counted from the last clear
    std::size_t nextArrival_ = 0;
    std::optional<RowSpan> changedRows_;
};

class ListViewWidget : public QTreeView {
    Q_OBJECT
  public:
    ListViewWidget(int gridLines, QWidget* parent);
    int gridLines() const { return gridLines_; }

    // A width of 0 (or less) hides the column.
    void addColumn(const QString& caption, int width);
    void setSortKey(int column, ListSortKey key, KeylessCells keyless);
    // Appends a row, or inserts it before `position` when that names a row; its number.
    int addRow(const std::string& firstCell, std::optional<int> position);
    void setCellText(int row, int column, const std::string& text);
    // The bytes stored in the cell, as they were given.
    std::string cellText(int row, int column) const;
    int rowCount() const;
    void clearRows();
    // The current row when it is selected, else the first selected row shown; 0 when none.
    int selectedRow() const;
    // Every selected row in the order shown.
    std::vector<int> selectedRows() const;
    // Row 0 clears the selection; a row out of range leaves it.
    void selectRow(int row);
    // Shown while the list has no rows; lines split at "\n". Busy turns the spinner above it.
    void setEmptyText(const QString& text, bool busy);
    const QString& emptyText() const { return emptyText_; }

    // Whether the list paints over a kept backdrop, nothing being painted under it: decided when
    // it is polished and again when its window's background changes.
    void chooseBackdrop();
    // The window's background changed under the list.
    void backgroundChanged();

    // Where a menu for the current row opens, in the pixels of the view's window.
    QPoint menuPoint() const;

  signals:
    void rightClicked();
    void menuKeyPressed();
    void copyKeyPressed();
    // A double click of the left button on a row, or Enter on the current row.
    void openRequested();

  protected:
    // The list's own paint (its frame) starts from the kept backdrop.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The viewport's resize: when the vertical scroll bar comes or goes.
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct EmptyLayout {
        QRect spinner;  // empty when not busy
        QRect text;
    };
    EmptyLayout emptyLayout() const;
    void paintEmptyText(QPainter& painter) const;
    void turnSpinner();

    // 1-based row under a viewport position, 0 for none.
    int rowAt(const QPoint& position) const;
    // Columns that fit the list inside its frame need no horizontal scroll bar: beside the
    // vertical one, the first column gives up the pixels the columns lack.
    void fitColumns();
    void layOutBeforePaint();
    void makeCurrentRow(int row);
    // What a right press on the row does to the selection; row 0 clears it.
    void selectAsRightPress(int row);

    int gridLines_;
    ListModel* model_;  // owned by this view as its Qt child
    std::optional<int> rightPressedRow_;
    int firstColumnGivenUp_ = 0;
    bool layoutPosted_ = false;
    QString emptyText_;
    QTimer spinnerTimer_;
    int spinnerStep_ = 0;
    // The window's background and the list's translucent one, composed once for the list's
    // place; absent where the list does not lie directly on a host window.
    std::optional<Backdrop> backdrop_;
};

}  // namespace varnel::ui::detail
