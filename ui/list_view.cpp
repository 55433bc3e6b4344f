/*
 * Shows a sortable table in a QTreeView over a flat model that keeps its cells as byte strings and
 * converts them when they are shown or sorted by text. The view's own calls count rows and columns
 * from 1, with row 0 meaning none, and subtract 1 on the way to the model. A change of the
 * header's sort indicator makes the model compute a new order and move its rows, taking the
 * selection along. Changed cells are gathered and announced by one queued call, and new rows are
 * laid out by another. While there are no rows, the view can paint a text and a spinner instead.
 */
#include "ui/detail/list_view.h"

#include <QCollator>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <utility>

#include "text/charset.h"
#include "ui/detail/fonts.h"
#include "ui/detail/gbk_text.h"
#include "ui/toolkit.h"

namespace varnel::ui::detail {
namespace {

const QColor kGridColour(0x9a, 0xb4, 0xc8, 150);

// A tooltip's lines are at most this many ems wide: as many Chinese characters, or about twice
// as many Latin letters.
constexpr int kTooltipLineEms = 32;

// The text as the tooltip shows it: the characters as they are, nothing in them read as markup,
// in lines no wider than `width` (broken between words, or inside a word longer than a line),
// at most `maxLines` of them, the last ending in "…" when the text goes on.
QString PlainTooltip(const QString& text, const QFont& font, int width, int maxLines) {
    // No more of a long text than the lines can show is laid out.
    const QString shown = text.left(qsizetype{maxLines} * kTooltipLineEms * 8);
    // A text cut here goes on by definition, even if its kept part fits the lines. For 40 lines,
    // 40 * 32 * 8 = 10240 characters are kept.
    bool more = shown.size() < text.size();
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line just created is one too many; it serves as proof that the text goes on and is
        // not stored.
        if (lines.size() == maxLines) {
            more = true;
            break;
        }
        line.setLineWidth(width);
        lines.push_back(shown.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (more && !lines.isEmpty()) {
        QString& last = lines.back();
        // The last character gives way to the "…". One stored as a surrogate pair takes two units,
        // and both must go, or half a character would remain.
        last.chop(last.size() > 1 && last.back().isLowSurrogate() ? 2 : 1);
        last += QChar(0x2026);
    }
    for (QString& line : lines) {
        // Escaping comes after the cut, so that the cut can't fall inside an entity such as
        // "&lt;".
        line = line.toHtmlEscaped();
    }
    // Rich text that says exactly what the plain text says: the tooltip takes the lines as given.
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

// Paints the view's cells with grid lines over them and shows their tooltips.
class GridDelegate : public QStyledItemDelegate {
  public:
    GridDelegate(int gridLines, QObject* parent)
        : QStyledItemDelegate(parent), gridLines_(gridLines) {}

    // A cell's tooltip shows its text as plain text, wrapped to a readable width and kept inside
    // the screen.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        const QString text = index.data(Qt::ToolTipRole).toString();
        if (text.isEmpty()) {
            // A tooltip still open from another cell would otherwise stay beside a cell that has
            // none.
            QToolTip::hideText();
            event->ignore();
            return false;
        }
        const QFont font = QToolTip::font();
        const QFontMetrics metrics(font);
        const int em = QFontInfo(font).pixelSize();
        const QRect screen = view->screen()->availableGeometry();
        // Room for the tooltip's frame and margins on either side.
        const int margins = 4 * em;
        // With an em of 12 pixels the lines are at most 384 pixels wide, or less on a narrow
        // screen.
        const int width = std::min(kTooltipLineEms * em, screen.width() - margins);
        // A screen area 1040 pixels high, with an em of 12 and a line spacing of 16, gives (1040 -
        // 48) / 16 = 62 lines. The lower bound of 1 leaves PlainTooltip a line to put its "…" in.
        const int lines = std::max(1, (screen.height() - margins) / metrics.lineSpacing());
        // The cell's rectangle goes along so that the tooltip closes once the mouse leaves the
        // cell.
        QToolTip::showText(event->globalPos(), PlainTooltip(text, font, width, lines),
                           view->viewport(), view->visualRect(index));
        return true;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The cell comes first, as its background would otherwise cover the grid lines.
        QStyledItemDelegate::paint(painter, option, index);
        // Each line as the one-pixel rectangle it covers: the same pixels as a pen would draw,
        // without a pen's stroking for every cell.
        const QRect cell = option.rect;
        // gridLines_ is a set of bits, so rows and columns can have their lines independently. The
        // lines take the cell's own last pixel row and column, so neighbouring cells don't paint
        // over them.
        if (gridLines_ & kGridRows) {
            painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), kGridColour);
        }
        if (gridLines_ & kGridColumns) {
            painter->fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), kGridColour);
        }
    }

  private:
    int gridLines_;
};

// The two row backgrounds have an alpha of 215 out of 255, so what is painted beneath the list
// shows through them faintly.
const char* kListStyle = R"(
QTreeView {
    background: rgba(250, 252, 255, 215);
    alternate-background-color: rgba(226, 238, 248, 215);
    border: 1px solid rgba(20, 60, 100, 120);
    border-radius: 3px;
    color: #17324d;
    selection-background-color: #2f8fd8;
    selection-color: white;
    outline: 0;
}
QTreeView::item { height: 20px; }
QTreeView:disabled { color: rgba(23, 50, 77, 110); }
QHeaderView::section {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f8fc, stop:1 #d6e4f0);
    color: #17324d;
    border: none;
    border-right: 1px solid #b3c8da;
    border-bottom: 1px solid #9fb8cd;
    padding: 2px 4px;
}
)";

// The empty list's text and spinner.
const QColor kQuietGrey(0x76, 0x86, 0x96);
constexpr int kSpinnerSize = 18;
constexpr int kSpinnerGap = 6;
constexpr int kSpinnerSpokes = 12;
// Twelve steps of 80 ms make one turn in 960 ms.
constexpr int kSpinnerStepMs = 80;
constexpr int kEmptyTextMargin = 8;

// The current row's focus frame, and how far in from the list's left a menu for it opens.
const QColor kFocusFrame(0x0b, 0x3a, 0x66);
constexpr int kMenuIndent = 16;

// Texts in the order a person reads them, by the Chinese collation of the program's users:
// Chinese by its pinyin and before Latin letters, numbers inside a text by their value, letters
// without regard to case.
QCollator TextCollator() {
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Where a cell sorts: first the cells with a key, by it; then those sorted by their text; then
// the rest, in the order they were added.
struct CellSortKey {
    // The order of these names is the sort order of the groups, as orderedRows compares them with
    // "<".
    enum Group { ByKey, ByText, AsAdded };
    Group group = AsAdded;
    double key = 0;
    // Set for the ByText group alone; it is optional because a QCollatorSortKey can't be made
    // without a collator.
    std::optional<QCollatorSortKey> text;
};

// Also catches the view's row or column 0, which arrives here as -1.
bool InRange(int value, std::size_t count) {
    return value >= 0 && static_cast<std::size_t>(value) < count;
}

}  // namespace

// --- the model -------------------------------------------------------------------------------

int ListModel::rowCount(const QModelIndex& parent) const {
    // No row has children, which makes the tree a flat table.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    const std::string* text = cell(index.row(), index.column());
    // An empty cell yields no value, so its tooltip text is empty too and GridDelegate::helpEvent
    // shows none.
    if (text == nullptr || text->empty()) {
        return {};
    }
    return FromGbk(*text);
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || !InRange(section, captions_.size())) {
        return {};
    }
    if (role == Qt::InitialSortOrderRole) {
        return Qt::AscendingOrder;  // the first click on a caption sorts upwards
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    return captions_[static_cast<std::size_t>(section)];
}

void ListModel::appendColumn(const QString& caption) {
    // Taken before the caption is added, so it is the new column's index. captions_, sortKeys_ and
    // keyless_ hold one entry per column and must grow together.
    const int column = columnCount();
    beginInsertColumns({}, column, column);
    captions_.push_back(caption);
    sortKeys_.emplace_back();
    keyless_.push_back(KeylessCells::AsAdded);
    for (Row& row : rows_) {
        // A row added before there were columns already has one cell. The first column therefore
        // leaves its size at 1 and shows that cell, and the second column grows it to 2.
        row.resize(std::max(row.size(), captions_.size()));
    }
    endInsertColumns();
}

void ListModel::addRow(int row, std::string firstCell) {
    // The row must lie between 0 and the present number of rows; ListViewWidget::addRow sees to
    // that.
    beginInsertRows({}, row, row);
    // The first cell is kept even while there is no column yet, as a column added later shows it.
    Row cells(std::max<std::size_t>(captions_.size(), 1));
    cells.front() = std::move(firstCell);
    rows_.insert(rows_.begin() + row, std::move(cells));
    // Runs parallel to rows_ and counts arrivals, not places: a row inserted at the top still
    // ranks as the latest when equal cells are sorted.
    arrivals_.insert(arrivals_.begin() + row, nextArrival_++);
    endInsertRows();
    // Keeps a span that waits to be announced on the same rows. With 3 to 5 waiting, an insertion
    // at 2 makes it 4 to 6, one at 4 makes it 3 to 6, and one at 6 leaves it alone.
    if (changedRows_ && row <= changedRows_->last) {
        changedRows_->first += row <= changedRows_->first ? 1 : 0;
        ++changedRows_->last;
    }
}

void ListModel::setCell(int row, int column, std::string text) {
    if (!InRange(row, rows_.size()) || !InRange(column, captions_.size())) {
        return;
    }
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(text);
    // The row keeps its place even in a sorted column; the views hear of the change later, from
    // announceChangedRows.
    noteChangedRow(row);
}

// The pointer leads into rows_, so it must not be kept across a change to the model. It is null
// when the row or column doesn't exist.
const std::string* ListModel::cell(int row, int column) const {
    if (!InRange(row, rows_.size()) || !InRange(column, captions_.size())) {
        return nullptr;
    }
    return &rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void ListModel::clearRows() {
    beginResetModel();
    rows_.clear();
    arrivals_.clear();
    nextArrival_ = 0;
    // A queued announceChangedRows may still arrive; finding no span, it does nothing, rather than
    // name rows that are gone.
    changedRows_.reset();
    endResetModel();
}

void ListModel::setSortKey(int column, ListSortKey key, KeylessCells keyless) {
    // Rows already there are not sorted again; the new key counts from the next sort on.
    if (InRange(column, sortKeys_.size())) {
        sortKeys_[static_cast<std::size_t>(column)] = std::move(key);
        keyless_[static_cast<std::size_t>(column)] = keyless;
    }
}

void ListModel::sortRows(int column, Qt::SortOrder order) {
    // Column -1, the header's sign for no sorting, ends here and leaves the rows as they are.
    if (!InRange(column, captions_.size())) {
        return;
    }
    moveRows(orderedRows(column, order));
}

// Returns the old row indices in their new order and changes nothing itself. The column must
// exist, which sortRows has checked. Sort keys are worked out once per row beforehand, so that the
// many comparisons don't convert texts again and again.
std::vector<std::size_t> ListModel::orderedRows(int column, Qt::SortOrder order) const {
    const auto at = static_cast<std::size_t>(column);
    const ListSortKey& key = sortKeys_[at];
    // Without a key function the whole column sorts by text. With one, the cells it gives no value
    // for do so only if the column was set to KeylessCells::ByText.
    const bool textAfterKeys = !key || keyless_[at] == KeylessCells::ByText;
    const QCollator collator = TextCollator();
    std::vector<CellSortKey> keys(rows_.size());
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const std::string& cell = rows_[row][at];
        CellSortKey& sortKey = keys[row];
        const std::optional<double> value = key ? key(cell) : std::nullopt;
        // A NaN is neither less nor greater than a number, which would break the ordering
        // std::sort relies on, so it counts as no key.
        if (value && !std::isnan(*value)) {
            sortKey.group = CellSortKey::ByKey;
            sortKey.key = *value;
        } else if (textAfterKeys && !cell.empty()) {
            sortKey.group = CellSortKey::ByText;
            sortKey.text = collator.sortKey(FromGbk(cell));
        }
    }
    std::vector<std::size_t> rows(rows_.size());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    const bool descending = order == Qt::DescendingOrder;
    // The groups keep their order either way; equal cells keep the order they were added in.
    std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        const CellSortKey& first = keys[a];
        const CellSortKey& second = keys[b];
        // Comparing the groups before looking at the direction keeps keyless cells last. If the
        // key reads numbers and the rest go by text, the cells 10, x, 9 and an empty one sort as
        // 9, 10, x, empty upwards and as 10, 9, x, empty downwards.
        if (first.group != second.group) {
            return first.group < second.group;
        }
        int sign = 0;
        if (first.group == CellSortKey::ByKey) {
            sign = first.key < second.key ? -1 : (second.key < first.key ? 1 : 0);
        } else if (first.group == CellSortKey::ByText) {
            sign = first.text->compare(*second.text);
        }
        if (sign != 0) {
            return descending ? sign > 0 : sign < 0;
        }
        // Arrival numbers differ between rows, so no two rows compare as equal and std::sort gives
        // one definite result although it isn't stable.
        return arrivals_[a] < arrivals_[b];
    });
    return rows;
}

// Puts the rows into the given order, which must name each old index exactly once. The order {2,
// 0, 1} puts old row 2 first, and newIndexOf becomes {1, 2, 0}.
void ListModel::moveRows(const std::vector<std::size_t>& newOrder) {
    // Has to come before the rows move, while views can still note their state by the old
    // positions.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newIndexOf(rows_.size());
    std::vector<Row> rows;
    std::vector<std::size_t> arrivals;
    rows.reserve(rows_.size());
    arrivals.reserve(rows_.size());
    for (const std::size_t old : newOrder) {
        newIndexOf[old] = static_cast<int>(rows.size());
        rows.push_back(std::move(rows_[old]));
        arrivals.push_back(arrivals_[old]);
    }
    rows_ = std::move(rows);
    arrivals_ = std::move(arrivals);
    // These indexes still carry old row numbers. Translating them makes the selection and the
    // current row stay with their contents instead of their places.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        after.push_back(
            index.isValid()
                ? this->index(newIndexOf[static_cast<std::size_t>(index.row())], index.column())
                : index);
    }
    changePersistentIndexList(before, after);
    if (changedRows_) {
        // The changed rows may now be scattered anywhere, so the waiting span widens to the whole
        // table.
        changedRows_ = RowSpan{0, rowCount() - 1};
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Gathers changes into one span from the first to the last row, so that filling many cells costs
// the views one update. Changes to rows 2, 7 and 4 are announced together as 2 to 7.
void ListModel::noteChangedRow(int row) {
    if (changedRows_) {
        changedRows_->first = std::min(changedRows_->first, row);
        changedRows_->last = std::max(changedRows_->last, row);
        return;
    }
    changedRows_ = RowSpan{row, row};
    // Posted for the first change of a batch only; the later ones just widen the span.
    QMetaObject::invokeMethod(this, &ListModel::announceChangedRows, Qt::QueuedConnection);
}

void ListModel::announceChangedRows() {
    if (!changedRows_) {
        return;
    }
    const RowSpan changed = *changedRows_;
    // Emptied before the signal goes out, so that a change made in response starts a new span with
    // its own queued call.
    changedRows_.reset();
    emit dataChanged(index(changed.first, 0), index(changed.last, columnCount() - 1));
}

// --- the view --------------------------------------------------------------------------------

ListViewWidget::ListViewWidget(int gridLines, QWidget* parent)
    : QTreeView(parent), gridLines_(gridLines), model_(new ListModel(this)) {
    setModel(model_);
    setFont(ToolkitFont({}));
    header()->setFont(ToolkitFont({}));
    // This and the next line hide what belongs to a tree, leaving the look of a plain list.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    // Context menu events stop here; a menu is asked for through rightClicked and menuKeyPressed
    // instead.
    setContextMenuPolicy(Qt::PreventContextMenu);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A click on a caption flips its sort indicator, and the rows follow the indicator.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    // The reset to column -1 in clearRows comes this way too, and sortRows turns it down.
    connect(header(), &QHeaderView::sortIndicatorChanged, model_, &ListModel::sortRows);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ListViewWidget::layOutBeforePaint);
    // A view doesn't own its delegate, so the parent passed here is what deletes it.
    setItemDelegate(new GridDelegate(gridLines, this));
    setStyleSheet(kListStyle);
    spinnerTimer_.setInterval(kSpinnerStepMs);
    connect(&spinnerTimer_, &QTimer::timeout, this, &ListViewWidget::turnSpinner);
}

// Rows that come are laid out before they are painted: the scroll bar they bring, and the first
// column's width given up to it, are in place for the first paint, which then is the only one.
// The layout is posted at the normal priority, the paint after it at Qt's lower one.
void ListViewWidget::layOutBeforePaint() {
    // However many rows come before the event loop runs again, one layout serves them.
    if (layoutPosted_) {
        return;
    }
    layoutPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that rows arriving during the layout can post another one.
            layoutPosted_ = false;
            executeDelayedItemsLayout();
        },
        Qt::QueuedConnection);
}

void ListViewWidget::addColumn(const QString& caption, int width) {
    const int column = model_->columnCount();
    model_->appendColumn(caption);
    header()->resizeSection(column, width);
    // A column of width 0 or less is hidden but keeps its number, so the numbers of the columns
    // after it don't shift.
    setColumnHidden(column, width <= 0);
}

void ListViewWidget::setSortKey(int column, ListSortKey key, KeylessCells keyless) {
    model_->setSortKey(column - 1, std::move(key), keyless);
}

// A position from 1 to the row count puts the new row before the one there; a missing or other
// position appends it. With 5 rows, position 2 returns 2, while position 9 returns 6.
int ListViewWidget::addRow(const std::string& firstCell, std::optional<int> position) {
    const int count = rowCount();
    const bool inserting = position && *position >= 1 && *position <= count;
    const int index = inserting ? *position - 1 : count;
    model_->addRow(index, std::string(UpToFirstZero(firstCell)));
    return index + 1;
}

void ListViewWidget::setCellText(int row, int column, const std::string& text) {
    model_->setCell(row - 1, column - 1, std::string(UpToFirstZero(text)));
}

std::string ListViewWidget::cellText(int row, int column) const {
    const std::string* text = model_->cell(row - 1, column - 1);
    // A cell that doesn't exist reads the same as an empty one.
    return text != nullptr ? *text : std::string();
}

int ListViewWidget::rowCount() const {
    return model_->rowCount();
}

void ListViewWidget::clearRows() {
    model_->clearRows();
    // The next rows stand in the order they are added, so no caption may go on claiming a sort.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
}

int ListViewWidget::selectedRow() const {
    // With several rows selected, the one last pressed (the current row) names the selection.
    const QModelIndex current = currentIndex();
    // The current row can lie outside the selection, for instance after a Ctrl+click has
    // deselected it. The topmost selected row then stands in, or 0 if there is none.
    if (current.isValid() && selectionModel()->isRowSelected(current.row())) {
        return current.row() + 1;
    }
    const std::vector<int> rows = selectedRows();
    return rows.empty() ? 0 : rows.front();
}

std::vector<int> ListViewWidget::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(index.row() + 1);
    }
    // The selection model promises no order by row, and selectedRow relies on the first entry
    // being the topmost.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Row 0 clears the selection; a number outside the table changes nothing.
void ListViewWidget::selectRow(int row) {
    if (row == 0) {
        clearSelection();
    } else if (row >= 1 && row <= rowCount()) {
        makeCurrentRow(row);
        scrollTo(model_->index(row - 1, 0));
    }
}

void ListViewWidget::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // Runs after the base class, so that it measures the viewport as the scroll bar has left it.
    fitColumns();
}

// Lets the first column give up the width a vertical scroll bar takes, and gives it back when the
// bar goes. With columns of 400 pixels in a frame of 400 and a viewport of 384, a first column of
// 120 shrinks to 104; once the viewport is 400 again, it returns to 120.
void ListViewWidget::fitColumns() {
    if (model_->columnCount() == 0 || isColumnHidden(0)) {
        return;
    }
    // The columns' width as it would be with nothing given up; measuring the shrunken width
    // instead would lose the amount to restore.
    const int given = header()->length() + firstColumnGivenUp_;
    const int room = viewport()->width();
    // Columns that are too wide even without a scroll bar keep their widths, and the list scrolls
    // sideways.
    const bool fitsTheFrame = given <= contentsRect().width();
    const int lacking = given > room && fitsTheFrame ? given - room : 0;
    const int firstWidth = header()->sectionSize(0) + firstColumnGivenUp_;
    // Leaves the first column at least one pixel.
    const int givenUp = std::min(lacking, firstWidth - 1);
    if (givenUp != firstColumnGivenUp_) {
        firstColumnGivenUp_ = givenUp;
        header()->resizeSection(0, firstWidth - givenUp);
    }
}

void ListViewWidget::setEmptyText(const QString& text, bool busy) {
    emptyText_ = text;
    // Both the line count and the splitting go by "\n" alone, so a "\r" left over would end up in
    // the painted text.
    emptyText_.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (busy) {
        spinnerStep_ = 0;
        spinnerTimer_.start();
    } else {
        spinnerTimer_.stop();
    }
    viewport()->update();
}

// Centres the text, with the spinner above it when busy, as one block. Two lines of 15 pixels plus
// 18 for the spinner and 6 for the gap are 54 high; in a viewport of 254 the spinner starts at 100
// and the text at 124. When not busy the spinner's rectangle stays empty, which paintEmptyText
// takes as the sign to draw none.
ListViewWidget::EmptyLayout ListViewWidget::emptyLayout() const {
    const QRect area = viewport()->rect();
    const int lines = static_cast<int>(emptyText_.count(QLatin1Char('\n'))) + 1;
    const int textHeight = lines * fontMetrics().lineSpacing();
    const bool busy = spinnerTimer_.isActive();
    const int height = textHeight + (busy ? kSpinnerSize + kSpinnerGap : 0);
    const int top = area.top() + (area.height() - height) / 2;
    EmptyLayout layout;
    if (busy) {
        layout.spinner =
            QRect(area.center().x() - kSpinnerSize / 2, top, kSpinnerSize, kSpinnerSize);
    }
    layout.text = QRect(area.left() + kEmptyTextMargin, top + height - textHeight,
                        area.width() - 2 * kEmptyTextMargin, textHeight);
    return layout;
}

void ListViewWidget::paintEmptyText(QPainter& painter) const {
    const EmptyLayout layout = emptyLayout();
    painter.setFont(font());
    painter.setPen(kQuietGrey);
    QStringList lines = emptyText_.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // Shortened line by line, so one long line doesn't cost the others their ends.
        line = fontMetrics().elidedText(line, Qt::ElideRight, layout.text.width());
    }
    painter.drawText(layout.text, Qt::AlignHCenter | Qt::AlignTop, lines.join(QLatin1Char('\n')));
    if (layout.spinner.isEmpty()) {
        return;
    }
    // Spokes round a circle, the one at the current step darkest, the others fading behind it.
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(layout.spinner).center();
    // One pixel less than half the size leaves room for the pen, which is 2 pixels wide.
    const double outer = kSpinnerSize / 2.0 - 1;
    const double inner = outer / 2;
    for (int spoke = 0; spoke < kSpinnerSpokes; ++spoke) {
        // Adding the number of spokes keeps the remainder from going negative. At step 2, spoke 5
        // is (2 - 5 + 12) % 12 = 9 behind, which gives an alpha of 255 - 150 = 105.
        const int behind = (spinnerStep_ - spoke + kSpinnerSpokes) % kSpinnerSpokes;
        QColor colour = kQuietGrey;
        colour.setAlpha(255 - behind * 200 / kSpinnerSpokes);
        QPen pen(colour, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const double angle = 2 * std::numbers::pi * spoke / kSpinnerSpokes;
        // As y grows downwards, spoke 0 points straight up and the next ones follow clockwise.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }
}

void ListViewWidget::turnSpinner() {
    spinnerStep_ = (spinnerStep_ + 1) % kSpinnerSpokes;
    // The step advances even when nothing can be seen; just the repaint is saved, and it covers no
    // more than the spinner.
    if (model_->rowCount() == 0 && isVisible()) {
        viewport()->update(emptyLayout().spinner);
    }
}

void ListViewWidget::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // The spinner is painted as part of the empty text, so it needs a text that isn't empty.
    if (model_->rowCount() == 0 && !emptyText_.isEmpty()) {
        QPainter painter(viewport());
        paintEmptyText(painter);
    }
}

void ListViewWidget::chooseBackdrop() {
    // Without a use the backdrop is dropped and both attributes below are cleared, as an empty
    // optional equals neither value. A backdrop that already exists is kept when the use changes
    // from one kind to the other.
    const std::optional<Backdrop::Use> use = Backdrop::UseFor(*this);
    if (use && !backdrop_) {
        backdrop_.emplace();
    } else if (!use) {
        backdrop_.reset();
    }
    // Either nothing is painted under the list, or only its own background is left out.
    setAttribute(Qt::WA_OpaquePaintEvent, use == Backdrop::Use::Whole);
    setAttribute(Qt::WA_NoSystemBackground, use == Backdrop::Use::OverWindowBackground);
}

void ListViewWidget::backgroundChanged() {
    chooseBackdrop();
    update();
}

bool ListViewWidget::event(QEvent* event) {
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange) {
        const bool done = QTreeView::event(event);
        chooseBackdrop();  // the style sheet's background is in place, or the parent is new
        return done;
    }
    if (event->type() == QEvent::Paint && backdrop_) {
        // Paints beneath the widget before the base class draws over it. The painter must end with
        // this block, since a widget can have just one active painter at a time.
        QPainter painter(this);
        backdrop_->paint(painter, *this, static_cast<QPaintEvent*>(event)->rect());
    }
    return QTreeView::event(event);
}

void ListViewWidget::makeCurrentRow(int row) {
    const QModelIndex index = model_->index(row - 1, 0);
    setCurrentIndex(index);
    // setCurrentIndex may treat the selection according to the keys held down; this call leaves
    // exactly the one row selected.
    selectionModel()->select(index,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Gives keys and the right mouse button the same effect on the selection. With rows 2 to 4
// selected, a press on 3 keeps the three and makes selectedRow return 3, while a press on 6 leaves
// 6 alone selected.
void ListViewWidget::selectAsRightPress(int row) {
    if (row == 0) {
        clearSelection();
    } else if (selectionModel()->isRowSelected(row - 1)) {
        // A press on a row of the selection keeps the selection and names that row.
        selectionModel()->setCurrentIndex(model_->index(row - 1, 0), QItemSelectionModel::NoUpdate);
    } else {
        makeCurrentRow(row);
    }
}

void ListViewWidget::keyPressEvent(QKeyEvent* event) {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        const QModelIndex current = currentIndex();
        selectAsRightPress(current.isValid() ? current.row() + 1 : 0);
        if (current.isValid()) {
            // Brings the row into sight before the signal goes out, so that menuPoint can place
            // the menu at it.
            scrollTo(current);
        }
        event->accept();
        emit menuKeyPressed();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Without a current row the key goes on to the base class.
    if (enter && currentIndex().isValid()) {
        selectAsRightPress(currentIndex().row() + 1);
        event->accept();
        emit openRequested();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        // In place of the view's own copy of the current cell's text.
        event->accept();
        emit copyKeyPressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// The focus frame comes and goes with the focus.
void ListViewWidget::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    // drawRow asks hasFocus while painting, so the frame changes only with a repaint.
    viewport()->update();
}

void ListViewWidget::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

// Where a menu opened by key belongs, in the window's coordinates: at the lower edge of the
// current row, or at the viewport's corner if that row is missing or scrolled out of sight. A row
// cut off at the bottom is held to the viewport's edge.
QPoint ListViewWidget::menuPoint() const {
    const QModelIndex current = currentIndex();
    const QRect row = current.isValid() ? visualRect(current) : QRect();
    const QRect area = viewport()->rect();
    const QPoint inView =
        row.isValid() && area.intersects(row)
            ? QPoint(area.left() + kMenuIndent, std::min(row.bottom(), area.bottom()))
            : area.topLeft();
    return viewport()->mapTo(window(), inView);
}

void ListViewWidget::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QTreeView::drawRow(painter, option, index);
    if (!hasFocus() || index.row() != currentIndex().row()) {
        return;
    }
    // The focus frame round the whole current row, over the selection's colour too.
    const QRect visual = visualRect(index);
    // Starts at the scrolled-out left end and spans all columns: scrolled by 40 pixels with
    // columns of 500, it runs from x = -40 with a width of 500.
    const QRect frame(-header()->offset(), visual.top(), header()->length(), visual.height());
    painter->save();
    painter->setPen(QPen(kFocusFrame, 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    // A one-pixel outline extends one pixel past the rectangle's width and height, hence the -1.
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    // The same painter goes on to draw further rows, which must not inherit the dotted pen.
    painter->restore();
}

int ListViewWidget::rowAt(const QPoint& position) const {
    const QModelIndex index = indexAt(position);
    return index.isValid() ? index.row() + 1 : 0;
}

void ListViewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    const int row = rowAt(event->position().toPoint());
    // Row 0 is remembered too: a press on the empty area is a press, unlike an unset value.
    rightPressedRow_ = row;
    selectAsRightPress(row);
    event->accept();
}

void ListViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    const std::optional<int> pressed = rightPressedRow_;
    rightPressedRow_.reset();
    event->accept();
    const QPoint position = event->position().toPoint();
    // The click counts if it ends where it began. A press on row 3 released over row 4 emits
    // nothing; press and release both on the empty area give 0 twice and do emit.
    if (pressed && viewport()->rect().contains(position) && *pressed == rowAt(position)) {
        emit rightClicked();
    }
}

void ListViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Read before the base class handles the event, as slots it triggers could change the rows.
    // Other buttons and the empty area give 0.
    const int row = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : 0;
    QTreeView::mouseDoubleClickEvent(event);
    // A double click that leaves its row deselected, as one with Ctrl may, opens nothing.
    if (row != 0 && selectionModel()->isRowSelected(row - 1)) {
        emit openRequested();
    }
}

}  // namespace varnel::ui::detail
