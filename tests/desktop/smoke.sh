#!/usr/bin/env bash
# The real program on a virtual X display under a window manager, driven from
# the keyboard as a new user would: the first year file made in the log-in
# dialog, the log-in, the master data, the daily business window and a
# payment with its receipt question, the payment detail sheet (with the
# template box brought back over it by Alt+2) and the operation log, each
# printed to a PDF file with the keyboard still in it afterwards. Every
# dialog on the way must be mapped, the main window's title must stay still
# and the program must rest when idle.
# 文件 → 退出 must then end it by itself, without a sanitizer report (in a
# sanitizer build, whose leak check runs only then).
#
# Usage: smoke.sh PROGRAM
# Exits 77 (skipped) only when there is no Xvfb to run on.
set -uo pipefail

prog=${1:?"usage: smoke.sh PROGRAM"}
test_name=desktop.smoke

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
start_program

# ---- The road ------------------------------------------------------------------

first_login

master_data
open_business_window
post_payment

step "the calculator from the business window"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
keys F12
expect_window "晴川宇计算器"
keys Escape
expect_gone "晴川宇计算器"

step "Ctrl+F4 closes the business window"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
keys ctrl+F4
wait_for 20 sh -c "! xdotool search --onlyvisible --name ' - \\[收费业务\\]\$'" || fail "Ctrl+F4 left the business window open"
check_at_rest "with no document window"

step "the payment detail sheet from the template box: a grid window, moved in and closed"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
# The pane's fourth entry is 收费明细表; its date range is proposed.
keys Down Up Down Down Down Return
expect_window "打开收费明细表"
keys alt+o
expect_gone "打开收费明细表"
wait_for 30 sh -c "xdotool search --onlyvisible --name ' - \\[收费明细表' | grep -q ." ||
  fail "the detail sheet did not open"
keys Down Down Right Next ctrl+End ctrl+Home
check_at_rest "with the detail sheet"
# Ctrl+P, 打印 to a PDF file; with no activation or click after it the
# arrows move in the sheet at once.
print_to_pdf "the detail sheet"
expect_moves Right "after printing the detail sheet"
expect_moves Left "after printing the detail sheet"
# 文件 → 打印预览 (Alt+F, V) pages, prints and closes by its letters: Alt+P
# prints through the same print dialog as Ctrl+P, Alt+C closes, and the
# arrows move in the sheet after each, with no activation or click between.
keys alt+f v
expect_active "打印预览"
keys alt+n alt+v
rm -f "$HOME/print.pdf"
keys alt+p
expect_active "打印"
keys Return
expect_gone "打印"
wait_for 30 test -s "$HOME/print.pdf" || fail "打印预览, 打印 wrote no $HOME/print.pdf"
expect_gone "打印预览"
wait_for 20 main_is_active || fail "the main window is not active again after the preview's print"
expect_moves Right "after printing from the preview"
keys alt+f v
expect_active "打印预览"
keys alt+c
expect_gone "打印预览"
wait_for 20 main_is_active || fail "the main window is not active again after the preview closed"
expect_moves Left "after closing the preview"
# Ctrl+F: the grid's find dialog, cancelled.
keys ctrl+f
expect_window "查找"
keys Escape
expect_gone "查找"

step "Alt+2 over the detail sheet: the template box's list takes the keyboard, Esc gives it back"
# Ctrl+F is the list's own find in the box, the grid's in the sheet.
keys alt+2
keys ctrl+f
expect_window "在列表框中查找"
keys Escape
expect_gone "在列表框中查找"
wait_for 20 main_is_active || fail "the main window is not active again after the list's find"
keys Escape
keys ctrl+f
expect_window "查找"
keys Escape
expect_gone "查找"
keys ctrl+F4
wait_for 20 sh -c "! xdotool search --onlyvisible --name '收费明细表' | grep -q ." ||
  fail "Ctrl+F4 left the detail sheet open"

step "the operation log as 101 (Alt+1 操作环境注册, 系统 → 查看日志): Ctrl+P, 打印, then Down moves the row"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
keys alt+1
expect_window "打开晴川宇数据文件"
# 102 is selected with the focus on 口令; 101 is the operator before it,
# and Enter opens the file.
keys shift+Tab Up Return
expect_gone "打开晴川宇数据文件"
wait_for 30 sh -c "xdotool search --onlyvisible --name '^$product\\(A4\\.6\\)：.*$year\\.wtd\\)\$' | grep -q ." ||
  fail "the main window does not name the file after the new log-in"
main=$(main_window)
xdotool windowactivate --sync "$main" >/dev/null 2>&1
# 系统's sixth entry; all are enabled for the administrator.
keys alt+x Down Down Down Down Down Return
# The log chooser opens this run's log on Enter.
expect_window "操作日志"
keys Return
wait_for 30 sh -c "xdotool search --onlyvisible --name ' - \\[操作日志\\]\$' | grep -q ." ||
  fail "the operation log did not open"
expect_moves Down "in the operation log"
print_to_pdf "the operation log"
expect_moves Down "after printing the operation log"
expect_moves Up "after printing the operation log"
keys ctrl+F4
wait_for 20 sh -c "! xdotool search --onlyvisible --name '操作日志' | grep -q ." || fail "Ctrl+F4 left the operation log open"

quit_program

echo "[       OK ] $test_name"
echo "1 passed, 0 failed"
