# Shared by the desktop tests: a virtual X display under a window manager with
# the program on it, in its own home, and the helpers that wait for its
# windows and type into them. The sourcing script sets `prog` and `test_name`
# and starts the program with start_program.
# shellcheck shell=bash

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "[  SKIPPED ] $test_name: Xvfb is not installed (scripts/deps installs it)"
  exit 77
fi
# Fails the test when one of the named tools is not installed.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "[  FAILED  ] $test_name: $tool is missing (scripts/deps installs it)"
      exit 1
    fi
  done
}
require_tools openbox xdotool xwininfo xprop

work=$(mktemp -d /tmp/qcfee-desktop.XXXXXX)
xvfb_pid="" wm_pid="" prog_pid="" prog_pids="" prog_dir=$work
# The programs are ended here only when a test failed before quitting them
# (see quit_program); the display and the window manager always are.
cleanup() {
  for p in $prog_pids $wm_pid $xvfb_pid; do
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
  if sanitizer_report >/dev/null; then
    # A sanitizer's report is shown whole, from its first line.
    sed -n "$(sanitizer_report | head -n 1 | cut -d: -f1),\$p" "$prog_dir/program.log" | head -n 300
  else
    tail -n 40 "$prog_dir/program.log" 2>/dev/null
  fi
  exit 1
}
# The lines of the program's log where a sanitizer reported (memory errors,
# leaks, undefined behaviour), with their numbers; fails when there are none.
# Only a sanitizer build writes them.
sanitizer_report() {
  grep -nE '^==[0-9]+==(ERROR|WARNING): [A-Za-z]+Sanitizer|^SUMMARY: [A-Za-z]+Sanitizer|: runtime error: ' \
    "$prog_dir/program.log" 2>/dev/null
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

# Starts an instance of the program and makes it the current one, which the
# helpers below wait for and type into. The first lives in the home above; a
# second one (`name`) in a home of its own, $work/name/home, with its own
# settings.
start_program() {
  local name=${1:-}
  if [ -z "$name" ]; then
    "$prog" >"$work/program.log" 2>&1 &
  else
    local dir=$work/$name
    mkdir -p "$dir"/{home,config,data,cache,runtime}
    chmod 700 "$dir/runtime"
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
      XDG_RUNTIME_DIR="$dir/runtime" TMPDIR="$dir" "$prog" >"$dir/program.log" 2>&1 &
  fi
  echo $! >"$work${name:+/$name}/pid"
  prog_pids="$prog_pids $!"
  use_program "$name"
}
# Makes the instance `name` (empty: the first) the current one.
use_program() {
  prog_dir=$work${1:+/$1}
  prog_pid=$(cat "$prog_dir/pid")
}
# Whether the program still runs: one that ended stays a zombie until it is
# waited for, which `kill -0` does not tell apart.
program_running() {
  local state
  state=$(awk '{print $3}' "/proc/$prog_pid/stat" 2>/dev/null) && [ "$state" != Z ]
}

# The current instance's mapped windows whose titles match the pattern (all
# of its windows, popup menus included, when there is none).
own_windows() {
  if [ $# -gt 0 ]; then
    xdotool search --all --onlyvisible --pid "$prog_pid" --name "$1" 2>/dev/null
  else
    xdotool search --all --onlyvisible --pid "$prog_pid" --class '^qcfee$' 2>/dev/null
  fi
}
shows_window() { own_windows "$1" | grep -q .; }
# The one mapped window whose title is exactly `title`.
window_of() { own_windows "^$1\$" | head -n 1; }
is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
# Waits until a window titled `title` is mapped and has the keyboard.
expect_window() {
  local title=$1 id=""
  local end=$((SECONDS + ${2:-30}))
  while ((SECONDS < end)); do
    program_running || fail "the program ended while waiting for “$title”"
    id=$(window_of "$title")
    if [ -n "$id" ] && is_viewable "$id"; then
      xdotool windowactivate --sync "$id" >/dev/null 2>&1
      [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ] && return 0
    fi
    sleep 0.1
  done
  fail "no mapped window “$title”"
}
# Whether the window titled `title` is mapped and the active one.
is_active() {
  local id
  id=$(window_of "$1")
  [ -n "$id" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ]
}
# Waits until a window titled `title` is mapped and active, without
# activating it: the window manager gives it the activation.
expect_active() { wait_for "${2:-30}" is_active "$1" || fail "no active window “$1”"; }
expect_gone() {
  local title=$1
  wait_for "${2:-20}" eval "! shows_window '^$title\$'" || fail "“$title” did not close"
}
keys() { xdotool key --clearmodifiers --delay 60 "$@"; }

typed() { xdotool type --clearmodifiers --delay 40 "$1"; }

main_is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]; }
# A fingerprint of what the main window shows.
main_picture() { import -window "$main" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
# Presses `key` once the main window shows a still picture, and fails unless
# the picture changes: the key reached a widget that acts on it (an arrow
# moved the current row or cell).
expect_moves() {
  local key=$1 what=$2 before="" now end
  end=$((SECONDS + 10))
  now=$(main_picture)
  until [ "$now" = "$before" ]; do
    ((SECONDS >= end)) && fail "$what: the main window does not come to rest"
    before=$now
    sleep 0.3
    now=$(main_picture)
  done
  keys "$key"
  wait_for 10 picture_differs "$before" || fail "$what: $key changed nothing, the keyboard went nowhere"
}
picture_differs() { [ "$(main_picture)" != "$1" ]; }

# Ctrl+P and the print dialog's 打印 (Enter) print to a PDF file; the
# window manager then gives the main window the activation back, with no
# activation or click of the test's in between.
print_to_pdf() {
  local what=$1
  local pdf=$prog_dir/home/print.pdf
  rm -f "$pdf"
  keys ctrl+p
  expect_active "打印"
  keys Return
  expect_gone "打印"
  wait_for 30 test -s "$pdf" || fail "$what: Ctrl+P, 打印 wrote no $pdf"
  wait_for 20 main_is_active || fail "$what: the main window is not active again after the print"
}

# The main window: its title, and how many times it changed in `seconds`.
main_window() { own_windows '^晴川宇收费软件\(A4' | head -n 1; }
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


# ---- The first log-in ------------------------------------------------------------

year=$(date +%Y)
product="晴川宇收费软件"

# A new year made in the log-in dialog with 新建 (a file in the root folder,
# or a year of the server selected in the tree); the dialog stays open.
make_year() {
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
}

# The log-in as 102 (who holds the fee and report rights; 101 may only
# administer) with the empty password, the new year being selected with
# operator 101 and the focus on 口令. Leaves `main` set.
login_as_102() {
  expect_window "打开晴川宇数据文件"
  # 102 is the next operator, and choosing one goes back to 口令.
  keys shift+Tab Down Return
  expect_gone "打开晴川宇数据文件"
  wait_for 30 shows_window "^$product\\(A4\\.6\\)：.*$year\\.wtd\\)\$" ||
    fail "the main window does not name the open year"
  check_at_rest "after log-in"
  main=$(main_window)
}

# A new year file made in the log-in dialog, then the log-in as 102.
first_login() {
  step "log-in dialog: the first year file"
  make_year
  step "log-in as 102, who holds the fee rights, with the empty password"
  login_as_102
}


# ---- Master data and a payment ---------------------------------------------------

# Opens an entry of the 设置 menu: $1 times Up from its first entry.
settings_entry() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  keys alt+s
  # The popup menu is a window of the program's own beside the main window.
  wait_for 10 eval '[ "$(own_windows | wc -l)" -ge 2 ]' || fail "Alt+S did not open 设置"
  local i
  for ((i = 0; i < $1; i++)); do keys Up; done
  keys Return
}

# What a payment needs, each through its 设置 window: the charging unit
# North, the category Resident at 15 a month, and the customer 0001 Zhang
# of that category.
master_data() {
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
}

# The daily business window of today from the template box.
open_business_window() {
  step "the daily business window from the template box"
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  # The keyboard is in the module's pane, on its first entry 收费业务, which
  # is the chosen one: Enter opens it at once.
  keys Return
  expect_window "打开收费单"
  keys alt+o
  expect_gone "打开收费单"
  wait_for 30 shows_window ' - \[收费业务\]$' || fail "the business window is not open maximised"
  check_at_rest "with the business window maximised"
}

# One period of customer 0001 posted in the business window, with no receipt.
post_payment() {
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
}


# ---- The end -----------------------------------------------------------------------

# Ends the program as a user does, 文件 → 退出 on the main window with no
# document window open, and waits for it to end by itself: a sanitizer build
# checks for leaks only then. It must end within `seconds` (a sanitizer
# build's leak check takes a while), with exit code 0 and no sanitizer
# report in its log; one that does not end is killed and the test fails.
quit_program() {
  local seconds=${1:-120} status end
  step "文件 → 退出 ends the program"
  main=$(main_window)
  [ -n "$main" ] || fail "the main window is not mapped"
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  keys alt+f
  wait_for 10 eval '[ "$(own_windows | wc -l)" -ge 2 ]' || fail "Alt+F did not open 文件"
  keys x
  end=$((SECONDS + seconds))
  while program_running; do
    # The cleanup's SIGTERM ends it after the failure.
    ((SECONDS >= end)) && fail "the program did not end within $seconds s of 文件 → 退出"
    sleep 0.2
  done
  wait "$prog_pid"
  status=$?
  prog_pids=${prog_pids/ $prog_pid/}
  sanitizer_report >/dev/null && fail "the sanitizer reported on the program"
  ((status == 0)) || fail "the program ended with exit code $status"
  echo "           the program ended by itself with exit code 0"
}
