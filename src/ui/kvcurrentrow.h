#pragma once
// The row an item view shows as current is the row its commands act on.
//
// Qt's item views make their first row current (the focus frame on it) when
// they take the keyboard with no current row, without selecting it: the row
// looks chosen, yet Enter, Delete and the other commands, which act on the
// selection, find nothing, and the first Down moves to the second row. A
// view given to KvKeepCurrentRowChosen shows instead, when it takes the
// keyboard (not by a click, which chooses a row itself) with no current row:
//   - the first selected row as current, when rows are selected;
//   - else, with KvCurrentRow::First, its first row current and selected: a
//     list offered to open or pick a row, where Enter acts at once;
//   - else no row current until the user moves to one (the first arrow key
//     selects the first row): the default, and what a list that deletes the
//     selected rows without a question keeps.
// In place in the list and tree bases (CKvListCtrl, CKvTreeCtrl) and given
// to every other item view of the program that has a chosen row (not to a
// list of marks, where several rows are marked and the current row is only
// where Space marks).
class QAbstractItemView;

enum class KvCurrentRow { None, First };

// Installs the rule on `view`; called again, it changes the choice.
void KvKeepCurrentRowChosen(QAbstractItemView* view, KvCurrentRow whenNone = KvCurrentRow::None);
