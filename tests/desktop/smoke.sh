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

# ---- The road ------------------------------------------------------------------

first_login

# Opens an entry of the 设置 menu: $1 times Up from its first entry.
settings_entry() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  keys alt+s
  # The popup menu is a window of the program's own beside the main window.
  wait_for 10 sh -c "[ \$(xdotool search --onlyvisible --class '^qcfee\$' | wc -l) -ge 2 ]" ||
    fail "Alt+S did not open 设置"
  local i
  for ((i = 0; i < $1; i++)); do keys Up; done
  keys Return
}

step "master data: a charging unit (设置 → 收费单位, Ctrl+N, one Enter saves)"
# 设置: 客户目录, 系统参数, 客户类别, 收费单位, 业务日志.
settings_entry 2
expect_window "收费单位"
keys ctrl+n
expect_window "新增收费单位"
keys Tab
typed "North"
keys Return
# The entry dialog comes again for the next one until it is cancelled.
expect_window "新增收费单位"
keys Escape
expect_window "收费单位"
keys Escape
expect_gone "收费单位"

step "master data: a customer category"
settings_entry 3
expect_window "客户类别"
keys ctrl+n
expect_window "新增客户类别"
keys Tab
typed "Resident"
keys Tab
typed "15"
keys Return
expect_window "新增客户类别"
keys Escape
expect_window "客户类别"
keys Escape
expect_gone "客户类别"

step "master data: a customer"
settings_entry 0
expect_window "客户目录"
keys ctrl+n
expect_window "新增客户"
# The code as proposed, a name, the first category, then 确认 (Alt+S).
keys Tab
typed "Zhang"
keys Tab Tab Tab Tab Tab Tab Tab Down alt+s
expect_window "新增客户"
keys Escape
expect_window "客户目录"
keys Escape
expect_gone "客户目录"
check_at_rest "after the master data"

step "the daily business window from the template box"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
# The keyboard is in the module's pane, on its first entry 收费业务, which
# is the chosen one: Enter opens it at once.
keys Return
expect_window "打开收费单"
keys alt+o
expect_gone "打开收费单"
wait_for 30 sh -c "xdotool search --onlyvisible --name ' - \\[收费业务\\]\$'" ||
  fail "the business window is not open maximised"
check_at_rest "with the business window maximised"

step "a payment and its receipt question"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
# Alt+N: a new payment, the focus in 客户代码; Enter goes on to the periods;
# Alt+S is the form's 确认.
keys alt+n
typed "0001"
keys Return
typed "1"
keys alt+s
expect_window "$product"
keys Escape  # no receipt this time
expect_gone "$product"
check_at_rest "after the payment"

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
