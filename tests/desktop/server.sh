#!/usr/bin/env bash
# An office's year on the test server, through two instances of the real
# program on one display, driven from the keyboard: the first adds the
# server in the log-in dialog (添加服务器), makes a year there with 新建, logs
# in, enters the master data and posts a payment; a second instance, in a
# home of its own, adds the server through its own dialog, logs in to the
# same year while the first stays logged in, and shows that payment in the
# business window's browse mode, whose receipt (打印, to a PDF file) must
# hold what the server stores in the payment's row. Both then end by 文件 →
# 退出 with exit code 0. The database is made for the run and dropped at the
# end, on failure too.
#
# Usage: server.sh PROGRAM
# Exits 77 (skipped) when there is no test server (QCFEE_TEST_PGHOST; the
# test script starts one) or no Xvfb to run on.
set -uo pipefail

prog=${1:?"usage: server.sh PROGRAM"}
test_name=desktop.server

if [ -z "${QCFEE_TEST_PGHOST:-}" ]; then
  echo "[  SKIPPED ] $test_name: no test server (QCFEE_TEST_PGHOST is not set)"
  exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools createdb dropdb psql pdftotext

pg_port=${QCFEE_TEST_PGPORT:-5432}
pg_user=${QCFEE_TEST_PGUSER:-$(id -un)}
pg_args=(-h "$QCFEE_TEST_PGHOST" -p "$pg_port" -U "$pg_user")
db=qcfee_desk_$$
trap 'cleanup; dropdb "${pg_args[@]}" --force --if-exists "$db" >/dev/null 2>&1' EXIT
createdb "${pg_args[@]}" "$db" || fail "createdb could not make the database $db"
# One value of the year's schema, as the server stores it.
stored() { psql "${pg_args[@]}" -d "$db" -X -A -t -v ON_ERROR_STOP=1 -c "$1"; }

# 添加服务器 in the log-in dialog: the socket's folder as the host, the
# port, the run's database and the user; the server is then selected in the
# tree with its years under it, and the tree has the keyboard.
add_server() {
  expect_window "打开晴川宇数据文件" 60
  keys alt+a
  expect_window "添加服务器"
  typed "$QCFEE_TEST_PGHOST"
  keys Tab
  typed "$pg_port"
  keys Tab
  typed "$db"
  keys Tab
  typed "$pg_user"
  keys Return
  expect_gone "添加服务器"
  expect_window "打开晴川宇数据文件"
}

# ---- The first cashier: a year on the server and a payment -----------------

start_program
step "the first instance adds the server (添加服务器)"
add_server
step "新建 makes a year on the server"
make_year
[ "$(stored "select count(*) from information_schema.schemata where schema_name = '$year.wtd'")" = 1 ] ||
  fail "新建 made no schema \"$year.wtd\" on the server"
step "the first instance logs in to the server year as 102"
login_as_102
first_main=$main
master_data
open_business_window
post_payment

pds="\"$year.wtd\".pds"
[ "$(stored "select count(*) from $pds")" = 1 ] || fail "the server holds $(stored "select count(*) from $pds") payments, not 1"
stored_row=$(stored "select rtrim(kno), rtrim(opr), rtrim(t0), rtrim(t1), mn, my, zn from $pds")
IFS='|' read -r kno opr t0 t1 months amount late <<<"$stored_row"
[ "$kno" = 0001 ] && [ "$opr" = 102 ] || fail "the stored payment is not 0001's by 102: $stored_row"
echo "           stored: $stored_row"

# ---- The second cashier: the same year, browsed --------------------------------

step "a second instance, in a home of its own, adds the server and logs in to the year as 102"
start_program second
add_server
# The server's only year is the entry under it: choosing it puts the
# keyboard in 口令, with 101 chosen.
keys Down
login_as_102
[ "$main" != "$first_main" ] || fail "the second instance has no main window of its own"
open_business_window

step "the second instance shows the payment in browse mode, and its receipt holds the stored row"
# Alt+M: browse mode; F6 gives the day's list of payments the keyboard, and
# Down makes its first (and only) payment the one the form shows.
keys alt+m
expect_moves F6 "browse mode, F6 to the list"
expect_moves Down "browse mode, the list's first payment"
check_at_rest "in browse mode"
# 打印 prints the receipt straight to a PDF file among the program's data.
receipts=$prog_dir/data/qcfee/晴川宇数据/打印
keys alt+p
wait_for 30 eval 'compgen -G "$receipts/收据_*.pdf" >/dev/null' || fail "打印 in browse mode wrote no receipt in $receipts"
receipt=$(compgen -G "$receipts/收据_*.pdf" | head -n 1)
wait_for 10 eval 'pdftotext "$receipt" - >/dev/null' || fail "the receipt $receipt is no PDF"
text=$(pdftotext -layout "$receipt" - 2>/dev/null)
# The receipt's lines, each as stored in the payment's row.
money() { awk -v a="$1" -v b="${2:-0}" 'BEGIN { printf "%.2f", a + b }'; }
lines=$(sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$text")
for want in "客户码：$kno" "客户名：Zhang" "收费员码：$opr" \
  "本次交费起始时间：${t0:0:4}年 ${t0:4:2}月" "本次交费终止时间：${t1:0:4}年 ${t1:4:2}月" "交费月数：${months}月" \
  "收费：$(money "$amount")元" "滞纳金：$(money "$late")元" "收费和滞纳金合计：￥$(money "$amount" "$late")"; do
  grep -qxF -- "$want" <<<"$lines" ||
    fail "the receipt has no line “$want” (stored: $stored_row; the receipt: $(grep . <<<"$lines" | paste -sd' '))"
done

# ---- The end -------------------------------------------------------------------

quit_program
use_program ""
quit_program
echo "[       OK ] $test_name"
echo "1 passed, 0 failed"
