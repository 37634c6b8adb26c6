#!/usr/bin/env bash
# The report designer on the real display, driven by keys and by a click on
# its format bar as a user would: the 报表 tree, a new report, rows and
# columns through 格式 → 增加行、栏, texts and numbers, bold, saving into the
# year file, month sub tables from the tree's context menu, a fetch formula
# calculated by F5, closing with the save question and reopening from the
# tree, saved as a text file that holds the texts and the sum, a password
# set on the master and asked for on reopening, and a letter typed right
# after a print to a PDF file reaching the sheet; a letter typed on after
# Ctrl+S counting as a change, with the tree shown or not, and reaching a
# split sheet after another report window. While a report window is
# active its own menu must be on the main window's menu bar, and gone from
# it when none is. 文件 → 退出 must then end the program by itself, without
# a sanitizer report.
#
# Usage: report.sh PROGRAM
# Exits 77 (skipped) only when there is no Xvfb to run on.
set -uo pipefail

prog=${1:?"usage: report.sh PROGRAM"}
test_name=desktop.report

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
start_program

# How many mapped windows the program has (a popup menu is one of them).
program_windows() { xdotool search --onlyvisible --class '^qcfee$' 2>/dev/null | wc -l; }
# The report window's own menu is on the menu bar: Alt+R opens its 填制,
# a popup the main frame alone does not have.
check_report_menu() {
  local before
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  before=$(program_windows)
  keys alt+r
  wait_for 10 sh -c "[ \$(xdotool search --onlyvisible --class '^qcfee\$' | wc -l) -gt $before ]" ||
    fail "$1: Alt+R opened no 填制 menu: the report window's menu is not on the menu bar"
  keys Escape
  wait_for 10 sh -c "[ \$(xdotool search --onlyvisible --class '^qcfee\$' | wc -l) -le $before ]" ||
    fail "$1: the 填制 menu did not close"
  # The first Escape leaves the menu bar holding the keyboard; the second
  # gives it back to the sheet.
  keys Escape
}
# The report window that is active: the end of the main window's title,
# " - [name]", or nothing.
active_report() {
  local name
  name=$(xdotool getwindowname "$main" 2>/dev/null)
  [[ $name == *" - ["*"]" ]] && { name=${name##* - [}; echo "${name%]}"; }
}
# Waits until the active report is `name` (no report window when empty).
expect_report() {
  local end=$((SECONDS + ${2:-30}))
  until [ "$(active_report)" = "$1" ]; do
    ((SECONDS >= end)) && fail "the active report is “$(active_report)”, not “$1”"
    sleep 0.1
  done
}
# Clicks a button of the report window's bars at (x, y) from the main
# window's inside corner.
click_at() {
  local ox oy
  ox=$(xwininfo -id "$main" | awk '/Absolute upper-left X/ {print $4}')
  oy=$(xwininfo -id "$main" | awk '/Absolute upper-left Y/ {print $4}')
  xdotool mousemove --sync $((ox + $1)) $((oy + $2)) click 1
  # Away again, so that no tip stays over the sheet.
  xdotool mousemove --sync $((ox + 900)) $((oy + 900))
}
shot() { [ -n "${DESKTOP_SHOTS:-}" ] && import -window root "$DESKTOP_SHOTS/$1.png" 2>/dev/null; return 0; }

first_login

step "the 报表 tab (Ctrl+Tab), a new report (Ctrl+N)"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
keys ctrl+Tab
keys ctrl+n
expect_report "新报表"
check_report_menu "a new report"
shot 01-new

# Rows and columns added to a sheet without cells: 格式 → 增加行、栏 (dialog
# 825). 文件 and 格式 share the mnemonic F: Alt+F opens them in turn. 格式
# is the one right of 查看 (Alt+V). On a sheet without cells its one
# enabled entry is 增加行、栏.
add_rows_columns() {
  keys alt+v Right Up Return
  expect_window "行、栏操作"
  # The dialog puts its focus on its first field once shown.
  sleep 0.5
  # The fields in focus order, as the dialog reads: rows from, rows to add,
  # columns from, columns to add.
  keys Tab ctrl+a
  typed "$1"
  keys Tab Tab ctrl+a
  typed "$2"
  # The typed count is taken when the field has had its text.
  sleep 0.5
  keys alt+s
  expect_gone "行、栏操作"
}

step "rows and columns: 格式 → 增加行、栏 (dialog 825)"
add_rows_columns 3 2
check_report_menu "after adding rows and columns"

step "texts and numbers typed into the cells"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
# Typing into a cell edits it; Down and Tab end the edit and move on (Left
# and Right move in the text being edited).
typed "Apple"
keys Down
typed "Pear"
keys Down
typed "Sum"
keys Up Up Tab
typed "12"
keys Down
typed "30"
shot 02-cells

step "bold from the format bar: a click on its button (字体加粗)"
# The format bar is the second row of bars below the menu bar; its bold
# button follows the font name and size boxes.
click_at 209 77
shot 03-bold
check_report_menu "after bold"

step "Ctrl+S saves into the year file: table number 1, name Fruit"
keys ctrl+s
expect_window "保存母表"
sleep 0.5
# The number is proposed and has the focus; the name follows.
keys Tab
typed "Fruit"
keys alt+s
expect_gone "保存母表"
expect_report "(1)Fruit"
check_report_menu "after saving"

step "Ctrl+F4 closes the report; the tree holds it"
keys ctrl+F4
expect_report ""
# Without a report window the 填制 menu is gone from the menu bar.
before=$(program_windows)
keys alt+r
sleep 0.5
(($(program_windows) == before)) || fail "Alt+R opened a menu with no report window"
keys Escape
shot 04-closed

step "the tree's context menu: 产生当前报表的月子表"
# The saved report is selected in the tree, which has the keyboard. Its
# context menu: 新增, 打开, 修改, 删除, 产生当前报表的月子表, ...
keys Menu
wait_for 10 sh -c "[ \$(xdotool search --onlyvisible --class '^qcfee\$' | wc -l) -ge 2 ]" ||
  fail "the Menu key opened no context menu in the tree"
keys Down Down Down Down Down Return
wait_for 10 sh -c "[ \$(xdotool search --onlyvisible --class '^qcfee\$' | wc -l) -le 1 ]" ||
  fail "the context menu did not close"
shot 05-subtables

step "the first month's sub table opened from the tree (Enter)"
# Right opens the branch, Down selects its first sub table, Enter opens it.
keys Right Down Return
expect_report '(1)Fruit\1'
check_report_menu "in the sub table"

step "a fetch formula (F4) and F5 calculates: 开始, 确认"
keys F4 Down Down Tab
typed '12+30'
keys Up
keys F5
wait_for 20 sh -c "xdotool search --onlyvisible --name '^报表计算：' | grep -q ." || fail "F5 opened no calculation"
calc=$(xdotool search --onlyvisible --name '^报表计算：' | head -n 1)
xdotool windowactivate --sync "$calc" >/dev/null 2>&1
sleep 0.5
keys alt+b
sleep 0.5
keys alt+s
wait_for 20 sh -c "! xdotool search --onlyvisible --name '^报表计算：' | grep -q ." || fail "the calculation did not end"
shot 06-calculated
check_report_menu "after the calculation"

step "Ctrl+F4 asks to save the changed sub table (是), Enter in the tree opens it again"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
keys ctrl+F4
expect_window "$product"
keys Return
expect_gone "$product"
expect_report ""
keys Return
expect_report '(1)Fruit\1'
check_report_menu "in the reopened sub table"
shot 07-reopened

step "文件 → 另存为 a text file: the texts and the sum are in it"
# 文件 is left of 编辑 (Alt+E); its entries begin 新建, 打开, 保存, 另存为.
keys alt+e Left Down Down Down Return
expect_window "另存为"
sleep 0.5
# The dialog proposes Fruit.txt, a text file, in the home folder.
keys Return
expect_gone "另存为"
wait_for 20 test -s "$HOME/Fruit.txt" || fail "另存为 wrote no $HOME/Fruit.txt"
exported=$(tr -d '\r' <"$HOME/Fruit.txt")
expected=$(printf 'Apple\t12\nPear\t30\nSum\t42.00')
[ "$exported" = "$expected" ] || fail "the text file holds “$exported”, not “$expected”"
check_report_menu "after 另存为"
keys ctrl+F4
expect_report ""

step "a password: 填制 → 报表加密 on the master, saved, asked for on reopening"
# The tree's selection is the sub table; its master is above it.
keys Up Return
expect_report "(1)Fruit"
# 填制's last entries are 报表加密 and 计算器; Up goes round.
keys alt+r Up Up Return
expect_window "密码设置"
sleep 0.5
# The modify password, then 确认 (two Tabs on); it is typed again.
typed "pw"
keys Tab Tab space
expect_window "确认密码"
sleep 0.5
typed "pw"
keys Return
# A reminder to keep the password.
expect_window "晴川宇软件"
keys Return
expect_gone "密码设置"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
keys ctrl+s
# The save keeps the keyboard in the sheet: a letter typed at once changes
# the report, so that Ctrl+F4 asks to save it (是).
typed "x"
keys ctrl+F4
expect_window "$product"
keys Return
expect_gone "$product"
expect_report ""
keys Return
expect_window "密码"
sleep 0.5
typed "pw"
keys Return
expect_report "(1)Fruit"
check_report_menu "in the master opened with its password"
shot 08-password
keys ctrl+F4
expect_report ""

step "Ctrl+P, 打印 to a PDF in a report window: a letter typed next reaches the sheet"
# A report with room for a page (12 rows of 4 columns), saved as table 2.
# With the tree's first entry selected Ctrl+N makes a new report (on a
# report it makes a sub table).
xdotool windowactivate --sync "$main" >/dev/null 2>&1
keys Home ctrl+n
expect_report "新报表"
add_rows_columns 12 4
keys ctrl+s
expect_window "保存母表"
sleep 0.5
keys Tab
typed "Print"
keys alt+s
expect_gone "保存母表"
expect_report "(2)Print"
print_to_pdf "a report"
# No activation or click after the print: the letter changes the report
# only if the sheet has the keyboard, and then Ctrl+F4 asks to save it (是).
typed "x"
keys ctrl+F4
wait_for 20 sh -c "xdotool search --onlyvisible --name '^$product\$' | grep -q ." ||
  fail "Ctrl+F4 asked nothing: the letter typed after the print did not reach the sheet"
expect_window "$product"
keys Return
expect_gone "$product"
expect_report ""
check_at_rest "after the report road"

# Each of the three below with no activation or click between the keys:
# the keyboard is where the keys before left it. The question of Ctrl+F4
# shows that the last letter changed the report.
expect_save_question() {
  wait_for 20 sh -c "xdotool search --onlyvisible --name '^$product\$' | grep -q ." || fail "$1"
  expect_window "$product"
  keys Return
  expect_gone "$product"
}

step "a letter, Ctrl+S, a letter in the same cell: Ctrl+F4 asks to save"
# Closing the report left the keyboard in the tree, on the saved report.
keys Return
expect_report "(2)Print"
typed "a"
keys ctrl+s
typed "b"
keys ctrl+F4
expect_save_question "Ctrl+F4 asked nothing: the letter typed on after Ctrl+S did not count as a change"
expect_report ""

step "the tree shown (Ctrl+O), a letter, Ctrl+S, a letter and Enter: they change the sheet"
keys Return
expect_report "(2)Print"
keys ctrl+o
typed "c"
keys ctrl+s
typed "d"
keys Return
keys ctrl+F4
expect_save_question "Ctrl+F4 asked nothing: after Ctrl+S the letter and Enter went to the tree"
expect_report ""

step "拆分 twice, a second report, 窗口 → 1: a letter reaches the first sheet"
keys Return
expect_report "(2)Print"
for split in 1 2; do
  keys alt+w
  sleep 0.5
  keys p
  sleep 0.5
done
# Ctrl+O shows the tree, and again opens the report selected there in a
# second window.
keys ctrl+o
sleep 0.5
keys ctrl+o
# Both windows bear the same title: the second is given time to come.
sleep 2
keys alt+w
sleep 0.5
keys 1
sleep 0.5
typed "e"
keys ctrl+F4
expect_save_question "Ctrl+F4 asked nothing: the letter typed after 窗口 → 1 did not reach the sheet"
keys ctrl+F4
expect_report ""
check_at_rest "after the keys across a save, the tree and a split"

step "a third report (Ctrl+N), saved as table 3"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
keys Home ctrl+n
expect_report "新报表"
add_rows_columns 3 3
keys ctrl+s
expect_window "保存母表"
sleep 0.5
keys Tab
typed "Third"
keys alt+s
expect_gone "保存母表"
expect_report "(3)Third"
shot 09-third

step "a click on the face box, Alt+Down, Esc: a letter reaches the sheet"
# The face box is the format bar's first field, left of the size box.
click_at 60 77
keys alt+Down
sleep 0.5
shot 10-face-list
keys Escape
typed "g"
keys ctrl+F4
expect_save_question "Ctrl+F4 asked nothing: the letter typed after the face box's list did not reach the sheet"
expect_report ""

step "Ctrl+O, a click on a report's row in the tree, Enter, Ctrl+Tab: a letter and Enter change the first sheet"
keys Return
expect_report "(3)Third"
keys ctrl+o
sleep 1
shot 11-tree
# The tree beside the sheet lists 我的报表, (1)Fruit, (2)Print and (3)Third:
# a click on (2)Print's row, and Enter opens it in a second window.
click_at 90 86
sleep 0.5
shot 12-clicked
keys Return
expect_report "(2)Print"
keys ctrl+Tab
expect_report "(3)Third"
typed "h"
keys Return
keys ctrl+F4
expect_save_question "Ctrl+F4 asked nothing: the letter typed after Ctrl+Tab from the tree's report did not reach the sheet"
expect_report "(2)Print"
keys ctrl+F4
expect_report ""
check_at_rest "after the clicks in the tree and the face box"

quit_program

echo "[       OK ] $test_name"
echo "1 passed, 0 failed"
