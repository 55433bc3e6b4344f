#pragma once

// The list view: rows and columns of GBK texts on a host window (rows and columns count from 1).

#include <optional>
#include <string>
#include <vector>

#include "ui/handles.h"

namespace varnel::ui {

// The Menu key or Shift+F10 pressed in a list view. The key first selects the current row as a
// right press on it would (GetListMenuPoint says where a menu for it opens).
inline constexpr int kListMenuKeyEvent = 10246;
inline constexpr int kListCopyKeyEvent = 10247;  // Ctrl+C (the desktop's copy key) in a list view
// A double click of the left button on a row of a list view, or Enter on its current row, which
// Enter first selects as the Menu key does.
inline constexpr int kListOpenEvent = 10248;

inline constexpr int kGridRows = 1;
inline constexpr int kGridColumns = 2;

ListView CreateListView(WindowHandle parent, int x, int y, int width, int height,
                        int gridLines = kGridRows | kGridColumns);
// A width of 0 hides the column.
void AddListColumn(ListView list, const std::string& caption, int width);
void ClearListRows(ListView list);
// Appends a row (or inserts it before row `position`) and returns its number.
int AddListRow(ListView list, const std::string& firstCell, std::optional<int> position = {});
void SetListCellText(ListView list, int row, int column, const std::string& text);
// Empty text for a row or column out of range.
std::string GetListCellText(ListView list, int row, int column);
int GetListRowCount(ListView list);
// Ctrl and Shift clicks and Ctrl+A select several rows. The selected row is the one last pressed
// when it is selected, else the first selected row shown; 0 when no row is selected.
int GetSelectedListRow(ListView list);
// Every selected row, in the order the list shows them; empty when none is selected.
std::vector<int> GetSelectedListRows(ListView list);
void SelectListRow(ListView list, int row);
// Runs when the right button is released over the row it was pressed on. The press selects that
// row alone, or, on a row already selected, keeps the selection and makes it the selected row.
void SetListRightClickHandler(ListView list, Handler handler);

// A point in a window, in pixels from its top-left corner.
struct WindowPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(WindowPoint, WindowPoint) = default;
};
// Where a menu for the list's current row opens, in the pixels of the list's window: at the
// row's lower left, inside the list; the list's top left when there is no current row. The list
// has the focus frame on its current row while it has the keyboard focus.
WindowPoint GetListMenuPoint(ListView list);

// A click on a column's caption sorts the rows by that column, a second click reverses the
// order; the caption shows the order. Sorting moves rows and changes no cell: row numbers name
// the rows as they are shown now, and the selection stays with its rows. Clearing the rows ends
// the order, and the rows added next keep the order they are added in.
//
// A column sorts by its text as a person reads it (Unicode collation, numbers in the text by
// their value, case ignored), or by the key set for it: a number for each cell, none for a cell
// that does not read as one. Cells without a key, and empty cells of a text column, sort after
// the others in either order: in the order they were added, or by their text as a text column's
// cells sort (empty ones last); equal cells keep the order in which they were added.
void SetListColumnSortKey(ListView list, int column, ListSortKey key,
                          KeylessCells keyless = KeylessCells::AsAdded);

// How the list's empty text looks.
enum class EmptyListLook : int {
    Quiet = 0,
    Busy = 1,  // a small spinner turns above the text, on the event loop
};
// What the list says while it has no rows: painted in the middle of its empty area in a quiet
// grey, lines split at "\n". It is no row: it goes as soon as a row is added and is back when
// the rows are cleared. Empty text: nothing is painted.
void SetListEmptyText(ListView list, const std::string& text,
                      EmptyListLook look = EmptyListLook::Quiet);
std::string GetListEmptyText(ListView list);

}  // namespace varnel::ui
