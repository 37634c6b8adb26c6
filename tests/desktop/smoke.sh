#!/usr/bin/env bash
# The real program on a virtual X display under a window manager, driven from
# the keyboard as a new user would: the first year file made in the log-in
# dialog, the log-in, the master data, the daily business window and a
# payment with its receipt question. Every dialog on the way must be mapped,
# the main window's title must stay still and the program must rest when idle.
#
# Usage: smoke.sh PROGRAM
# Exits 77 (skipped) only when there is no Xvfb to run on.
set -uo pipefail

prog=${1:?"usage: smoke.sh PROGRAM"}
test_name=desktop.smoke

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "[  SKIPPED ] $test_name: Xvfb is not installed (scripts/deps installs it)"
  exit 77
fi
for tool in openbox xdotool xwininfo xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "[  FAILED  ] $test_name: $tool is missing (scripts/deps installs it)"
    exit 1
  fi
done

work=$(mktemp -d /tmp/qcfee-desktop.XXXXXX)
xvfb_pid="" wm_pid="" prog_pid=""
cleanup() {
  for p in $prog_pid $wm_pid $xvfb_pid; do
    kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

step() { echo "[ RUN      ] $test_name: $*"; }
fail() {
  echo "[  FAILED  ] $test_name: $*"
  echo "--- windows on the display:"
  xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r w; do
    echo "  $w $(xdotool getwindowname "$w" 2>/dev/null)"
  done
  echo "--- program output:"
  tail -n 40 "$work/program.log" 2>/dev/null
  exit 1
}

# Runs a command again and again until it succeeds, for at most `seconds`.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS >= end)) && return 1
    sleep 0.1
  done
}

# Its own home and desktop folders; no printer can be reached, so the
# default printer is the PDF writer.
mkdir -p "$work"/{home,config,data,cache,runtime}
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
       XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work"
export CUPS_SERVER="$work/no-cups-here" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

# The display: Xvfb picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 20 test -s "$work/display" || fail "Xvfb did not start: $(tail -n 5 "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "the window manager did not start"

"$prog" >"$work/program.log" 2>&1 &
prog_pid=$!

# The one mapped window whose title is exactly `title`.
window_of() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
# Waits until a window titled `title` is mapped and has the keyboard.
expect_window() {
  local title=$1 id=""
  local end=$((SECONDS + ${2:-30}))
  while ((SECONDS < end)); do
    kill -0 "$prog_pid" 2>/dev/null || fail "the program ended while waiting for “$title”"
    id=$(window_of "$title")
    if [ -n "$id" ] && is_viewable "$id"; then
      xdotool windowactivate --sync "$id" >/dev/null 2>&1
      [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ] && return 0
    fi
    sleep 0.1
  done
  fail "no mapped window “$title”"
}
expect_gone() {
  local title=$1
  wait_for "${2:-20}" sh -c "! xdotool search --onlyvisible --name '^$title\$'" || fail "“$title” did not close"
}
keys() { xdotool key --clearmodifiers --delay 60 "$@"; }
typed() { xdotool type --clearmodifiers --delay 40 "$1"; }

# The main window: its title, and how many times it changed in `seconds`.
main_window() { xdotool search --onlyvisible --name '^晴川宇收费软件\(A4' 2>/dev/null | head -n 1; }
title_changes() {
  local id=$1 seconds=$2
  timeout "$seconds" xprop -spy -id "$id" _NET_WM_NAME >"$work/titles" 2>/dev/null
  # The first line is the title as it stood.
  echo $(($(wc -l <"$work/titles") - 1))
}
# Processor ticks the program used in `seconds`.
cpu_ticks() {
  local a b
  a=$(awk '{print $14 + $15}' "/proc/$prog_pid/stat")
  sleep "$1"
  b=$(awk '{print $14 + $15}' "/proc/$prog_pid/stat")
  echo $((b - a))
}
check_at_rest() {
  local main changes ticks
  main=$(main_window)
  [ -n "$main" ] || fail "the main window is not mapped"
  changes=$(title_changes "$main" 2)
  ((changes <= 1)) || fail "$1: the main title changed $changes times in 2 s"
  ticks=$(cpu_ticks 2)
  # 2 s are 200 ticks of one processor; at rest the program uses a few.
  ((ticks <= 30)) || fail "$1: the program used $ticks ticks of 200 in 2 s at rest"
  echo "           $1: title changes $changes, processor ticks $ticks of 200"
}

# ---- The road ------------------------------------------------------------------

year=$(date +%Y)
product="晴川宇收费软件"

step "log-in dialog: the first year file"
expect_window "打开晴川宇数据文件" 60
keys alt+n
expect_window "建立新年度数据文件"
# The focus is on the year; 新建 asks first (No is the default), then tells.
typed "$year"
keys alt+n
expect_window "$product"
keys shift+Tab Return
expect_window "$product" 60
keys Return
expect_window "建立新年度数据文件"
keys Escape
expect_gone "建立新年度数据文件"

step "log-in as 102, who holds the fee rights, with the empty password"
expect_window "打开晴川宇数据文件"
# The new file is selected with operator 101 and the focus on 口令; 102 is
# the next operator, and choosing one goes back to 口令.
keys shift+Tab Down Return
expect_gone "打开晴川宇数据文件"
wait_for 30 sh -c "xdotool search --onlyvisible --name '^$product\\(A4\\.6\\)：.*$year\\.wtd\\)\$'" ||
  fail "the main window does not name the open file"
check_at_rest "after log-in"
main=$(main_window)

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
# The keyboard is in the module's pane: its first entry is 收费业务 (Down and
# Up select it, Enter opens it).
keys Down Up Return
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
# Ctrl+F: the grid's find dialog, cancelled.
keys ctrl+f
expect_window "查找"
keys Escape
expect_gone "查找"
keys ctrl+F4
wait_for 20 sh -c "! xdotool search --onlyvisible --name '收费明细表' | grep -q ." ||
  fail "Ctrl+F4 left the detail sheet open"

echo "[       OK ] $test_name"
echo "1 passed, 0 failed"
