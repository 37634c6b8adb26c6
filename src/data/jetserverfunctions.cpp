// The SQL functions, operators and aggregates that the server's translated
// statements call (jet_*): the server's twins of jetfunctions.cpp, with the
// file's results and its words for each failure. Installed in each year's
// schema by ServerSchemaSql; none needs a superuser.
//
// Most are SQL functions of one expression, which the server's planner
// inlines (they run on a million rows); those that can fail are STABLE,
// so that a failure in a branch not taken is never raised while planning.
// Texts compare in the "C" collation: ASCII letters alone fold, as in the
// file's NOCASE, whatever the database's own locale.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "data/jetsql.h"

namespace kvjet {

namespace {

// "@." stands for the schema; statements are parted by a line holding ";;".
const char kSchemaSql[] = R"SQL(
CREATE FUNCTION @.jet_fail_text(text) RETURNS citext LANGUAGE plpgsql STABLE AS
$$BEGIN RAISE EXCEPTION '%', $1 USING ERRCODE = '22023'; END$$
;;
CREATE FUNCTION @.jet_fail_num(text) RETURNS double precision LANGUAGE plpgsql STABLE AS
$$BEGIN RAISE EXCEPTION '%', $1 USING ERRCODE = '22023'; END$$
;;
CREATE FUNCTION @.jet_fail_int(text) RETURNS bigint LANGUAGE plpgsql STABLE AS
$$BEGIN RAISE EXCEPTION '%', $1 USING ERRCODE = '22023'; END$$
;;
-- A real in an exponent form as %.15g writes it (beyond the plain range).
CREATE FUNCTION @.jet_gtext(double precision) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE n numeric; e int; m numeric;
BEGIN
  IF $1 IS NULL THEN RETURN NULL; END IF;
  IF $1 = 'Infinity' THEN RETURN 'inf'; END IF;
  IF $1 = '-Infinity' THEN RETURN '-inf'; END IF;
  IF $1 = 'NaN' THEN RETURN 'nan'; END IF;
  n := $1::numeric;  -- the server converts with 15 significant digits
  IF n = 0 THEN RETURN '0'; END IF;
  e := floor(log(abs(n)));
  IF e >= -4 AND e < 15 THEN RETURN trim_scale(n)::text; END IF;
  m := trim_scale(n / power(10::numeric, e));
  IF abs(m) >= 10 THEN m := trim_scale(m / 10); e := e + 1; END IF;
  RETURN m::text || 'e' || CASE WHEN e < 0 THEN '-' ELSE '+' END || lpad(abs(e)::text, 2, '0');
END$$
;;
-- A value as the file writes it into a text: whole numbers without a
-- point, reals with 15 significant digits.
CREATE FUNCTION @.jet_text(citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
;;
CREATE FUNCTION @.jet_text(text) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_text(bigint) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1::text::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_text(integer) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1::text::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_text(double precision) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT (CASE WHEN $1 = trunc($1) AND abs($1) < 1e15 THEN trunc($1)::bigint::text
   WHEN abs($1) >= 0.0001 AND abs($1) < 999999999999999.5 THEN $1::numeric::text
   ELSE jet_gtext($1) END)::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_text(numeric) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_text($1::double precision)$$
;;
CREATE FUNCTION @.jet_text(boolean) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT (CASE WHEN $1 THEN '1' WHEN NOT $1 THEN '0' END)::citext COLLATE "C"$$
;;
-- A number from a text that reads whole as one, else the file's mismatch.
CREATE FUNCTION @.jet_num(citext) RETURNS double precision LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN NULL
   WHEN $1::text ~ '^[ \t\n\r\v\f]*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t\n\r\v\f]*$'
     THEN btrim($1::text, E' \t\n\r\v\f')::double precision
   ELSE jet_fail_num('数据类型不匹配') END$$
;;
-- "-" and "*" of a text: its leading number (0 without one), Null of Null,
-- as the file's engine reads a text in arithmetic ("T1-1" of month
-- 202603 is 202602).
CREATE FUNCTION @.jet_lead(citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN NULL ELSE coalesce(substring($1::text
   from '^[ \t\n\r\v\f]*([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)')::double precision, 0) END$$
;;
CREATE FUNCTION @.jet_sub(citext, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_lead($1) - $2$$
;;
CREATE FUNCTION @.jet_sub(double precision, citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1 - jet_lead($2)$$
;;
CREATE FUNCTION @.jet_sub(citext, citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_lead($1) - jet_lead($2)$$
;;
CREATE FUNCTION @.jet_mul(citext, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_lead($1) * $2$$
;;
CREATE FUNCTION @.jet_mul(double precision, citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1 * jet_lead($2)$$
;;
CREATE FUNCTION @.jet_mul(citext, citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_lead($1) * jet_lead($2)$$
;;
CREATE OPERATOR @.- (LEFTARG = citext, RIGHTARG = double precision, FUNCTION = @.jet_sub)
;;
CREATE OPERATOR @.- (LEFTARG = double precision, RIGHTARG = citext, FUNCTION = @.jet_sub)
;;
CREATE OPERATOR @.- (LEFTARG = citext, RIGHTARG = citext, FUNCTION = @.jet_sub)
;;
CREATE OPERATOR @.* (LEFTARG = citext, RIGHTARG = double precision, FUNCTION = @.jet_mul)
;;
CREATE OPERATOR @.* (LEFTARG = double precision, RIGHTARG = citext, FUNCTION = @.jet_mul)
;;
CREATE OPERATOR @.* (LEFTARG = citext, RIGHTARG = citext, FUNCTION = @.jet_mul)
;;
-- "+": texts concatenate, numbers add.
CREATE FUNCTION @.jet_add(bigint, bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1 + $2$$
;;
CREATE FUNCTION @.jet_add(integer, integer) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1::bigint + $2$$
;;
CREATE FUNCTION @.jet_add(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1 + $2$$
;;
CREATE FUNCTION @.jet_add(citext, citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT ($1::text || $2::text)::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_add(citext, double precision) RETURNS double precision LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT jet_num($1) + $2$$
;;
CREATE FUNCTION @.jet_add(double precision, citext) RETURNS double precision LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT $1 + jet_num($2)$$
;;
-- A value as the file engine's own "||" writes it: a real keeps its point
-- ("45.0", "1.0e+20"), anything else as jet_text.
CREATE FUNCTION @.jet_cattext(double precision) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT (CASE WHEN t ~ '^-?[0-9]+$' THEN t || '.0'
   WHEN t ~ '^-?[0-9]+e' THEN regexp_replace(t, 'e', '.0e')
   ELSE t END)::citext COLLATE "C" FROM (SELECT jet_text($1)::text AS t) v$$
;;
CREATE FUNCTION @.jet_cattext(citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
;;
CREATE FUNCTION @.jet_cattext(text) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_text($1)$$
;;
CREATE FUNCTION @.jet_cattext(bigint) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_text($1)$$
;;
CREATE FUNCTION @.jet_cattext(integer) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_text($1)$$
;;
CREATE FUNCTION @.jet_cattext(numeric) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_text($1)$$
;;
CREATE FUNCTION @.jet_cattext(boolean) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_text($1)$$
;;
-- The file's Ifnull and Coalesce take any two values; the server's want
-- one type: a number beside a text reads as the file engine writes it (a
-- real with its point).
CREATE FUNCTION @.jet_coalesce(anycompatible, anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce($1, $2)$$
;;
CREATE FUNCTION @.jet_coalesce(citext, citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce($1, $2)$$
;;
CREATE FUNCTION @.jet_coalesce(bigint, text) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce(jet_text($1), $2::citext COLLATE "C")$$
;;
CREATE FUNCTION @.jet_coalesce(integer, text) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce(jet_text($1), $2::citext COLLATE "C")$$
;;
CREATE FUNCTION @.jet_coalesce(double precision, text) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce(jet_cattext($1), $2::citext COLLATE "C")$$
;;
CREATE FUNCTION @.jet_coalesce(citext, bigint) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce($1, jet_text($2))$$
;;
CREATE FUNCTION @.jet_coalesce(text, bigint) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce($1::citext COLLATE "C", jet_text($2))$$
;;
CREATE FUNCTION @.jet_coalesce(citext, integer) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce($1, jet_text($2))$$
;;
CREATE FUNCTION @.jet_coalesce(text, integer) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce($1::citext COLLATE "C", jet_text($2))$$
;;
CREATE FUNCTION @.jet_coalesce(citext, double precision) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce($1, jet_cattext($2))$$
;;
CREATE FUNCTION @.jet_coalesce(text, double precision) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce($1::citext COLLATE "C", jet_cattext($2))$$
;;
-- "||": texts joined, Null if either is Null.
CREATE FUNCTION @.jet_cat(citext, citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT ($1::text || $2::text)::citext COLLATE "C"$$
;;
-- "&": Null counts as "" unless both are Null.
CREATE FUNCTION @.jet_concat(citext, citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL AND $2 IS NULL THEN NULL
   ELSE (coalesce($1::text, '') || coalesce($2::text, ''))::citext COLLATE "C" END$$
;;
-- Mod of reals: whole parts, as the file's engine takes them.
CREATE FUNCTION @.jet_mod(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT (trunc($1)::bigint % nullif(trunc($2)::bigint, 0))::double precision$$
;;
CREATE OPERATOR @.% (LEFTARG = double precision, RIGHTARG = double precision, FUNCTION = @.jet_mod)
;;
-- Mod of a text: its leading number's whole part, as of a real.
CREATE FUNCTION @.jet_mod(citext, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_mod(jet_lead($1), $2)$$
;;
CREATE FUNCTION @.jet_mod(double precision, citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_mod($1, jet_lead($2))$$
;;
CREATE FUNCTION @.jet_mod(citext, citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_mod(jet_lead($1), jet_lead($2))$$
;;
CREATE OPERATOR @.% (LEFTARG = citext, RIGHTARG = double precision, FUNCTION = @.jet_mod)
;;
CREATE OPERATOR @.% (LEFTARG = double precision, RIGHTARG = citext, FUNCTION = @.jet_mod)
;;
CREATE OPERATOR @.% (LEFTARG = citext, RIGHTARG = citext, FUNCTION = @.jet_mod)
;;
-- A division with a text: the file's engine reads a text that is a whole
-- number alone (after blanks, with its sign, within 64 bits) as that whole
-- number, and divides two whole numbers whole ("T1\100" of month 202603
-- is 2026); any other text by its leading number, dividing exactly. By 0
-- it gives Null. jet_whole is the text's whole number, Null for any other.
CREATE FUNCTION @.jet_whole(citext) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1::text ~ '^[ \t\n\r\v\f]*[+-]?[0-9]{1,19}$' THEN
   CASE WHEN ($1::text)::numeric BETWEEN -9223372036854775808 AND 9223372036854775807
   THEN ($1::text)::numeric::bigint END END$$
;;
CREATE FUNCTION @.jet_divide(bigint, double precision, bigint, double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $4 = 0 THEN NULL WHEN $1 IS NOT NULL AND $3 IS NOT NULL THEN ($1 / $3)::double precision
   ELSE $2 / $4 END$$
;;
CREATE FUNCTION @.jet_div(citext, citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_divide(jet_whole($1), jet_lead($1), jet_whole($2), jet_lead($2))$$
;;
CREATE FUNCTION @.jet_div(citext, bigint) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_divide(jet_whole($1), jet_lead($1), $2, $2)$$
;;
CREATE FUNCTION @.jet_div(citext, integer) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_divide(jet_whole($1), jet_lead($1), $2, $2)$$
;;
CREATE FUNCTION @.jet_div(citext, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_divide(NULL, jet_lead($1), NULL, $2)$$
;;
CREATE FUNCTION @.jet_div(bigint, citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_divide($1, $1, jet_whole($2), jet_lead($2))$$
;;
CREATE FUNCTION @.jet_div(integer, citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_divide($1, $1, jet_whole($2), jet_lead($2))$$
;;
CREATE FUNCTION @.jet_div(double precision, citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_divide(NULL, $1, NULL, jet_lead($2))$$
;;
CREATE OPERATOR @./ (LEFTARG = citext, RIGHTARG = citext, FUNCTION = @.jet_div)
;;
CREATE OPERATOR @./ (LEFTARG = citext, RIGHTARG = bigint, FUNCTION = @.jet_div)
;;
CREATE OPERATOR @./ (LEFTARG = citext, RIGHTARG = integer, FUNCTION = @.jet_div)
;;
CREATE OPERATOR @./ (LEFTARG = citext, RIGHTARG = double precision, FUNCTION = @.jet_div)
;;
CREATE OPERATOR @./ (LEFTARG = bigint, RIGHTARG = citext, FUNCTION = @.jet_div)
;;
CREATE OPERATOR @./ (LEFTARG = integer, RIGHTARG = citext, FUNCTION = @.jet_div)
;;
CREATE OPERATOR @./ (LEFTARG = double precision, RIGHTARG = citext, FUNCTION = @.jet_div)
;;
-- Sum of a compare counts where it holds (true is 1 on the file).
CREATE FUNCTION @.jet_sum_true(bigint, boolean) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $2 IS NULL THEN $1 ELSE coalesce($1, 0) + $2::int END$$
;;
-- A whole number argument: reals rounded half away from zero, texts by
-- their leading number.
CREATE FUNCTION @.jet_intarg(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN NULL WHEN abs($1) > 9e18 THEN (sign($1) * 9e18)::bigint
   ELSE round($1::numeric)::bigint END$$
;;
CREATE FUNCTION @.jet_intarg(citext) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_intarg(coalesce(substring($1::text FROM
   '^[ \t\n\r\v\f]*([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)'), '0')::double precision)$$
;;
CREATE FUNCTION @.jet_mid(citext, double precision, double precision) RETURNS citext LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN NULL
   WHEN jet_intarg($2) < 1 OR jet_intarg($3) < 0 THEN jet_fail_text('无效的过程调用或参数')
   ELSE substr($1::text, least(jet_intarg($2), 2147483647)::int, least(jet_intarg($3), 2147483647)::int)::citext COLLATE "C" END$$
;;
CREATE FUNCTION @.jet_mid(citext, double precision) RETURNS citext LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN NULL
   WHEN jet_intarg($2) < 1 THEN jet_fail_text('无效的过程调用或参数')
   ELSE substr($1::text, least(jet_intarg($2), 2147483647)::int)::citext COLLATE "C" END$$
;;
CREATE FUNCTION @.jet_left(citext, double precision) RETURNS citext LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN NULL WHEN jet_intarg($2) < 0 THEN jet_fail_text('无效的过程调用或参数')
   ELSE left($1::text, least(jet_intarg($2), 2147483647)::int)::citext COLLATE "C" END$$
;;
CREATE FUNCTION @.jet_right(citext, double precision) RETURNS citext LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN NULL WHEN jet_intarg($2) < 0 THEN jet_fail_text('无效的过程调用或参数')
   ELSE right($1::text, least(jet_intarg($2), 2147483647)::int)::citext COLLATE "C" END$$
;;
CREATE FUNCTION @.jet_len(citext) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT char_length($1::text)::bigint$$
;;
-- The file engine's substr: positions from 1, from the end when below 0,
-- a negative length takes the characters before the position.
CREATE FUNCTION @.jet_substr_at(s text, y bigint, z bigint, whole boolean) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE len bigint := char_length(s); p1 bigint := y; p2 bigint := CASE WHEN whole THEN 2147483647 ELSE abs(z) END;
BEGIN
  IF p1 < 0 THEN
    p1 := p1 + len;
    IF p1 < 0 THEN p2 := greatest(p2 + p1, 0); p1 := 0; END IF;
  ELSIF p1 > 0 THEN p1 := p1 - 1;
  ELSIF p2 > 0 THEN p2 := p2 - 1;
  END IF;
  IF NOT whole AND z < 0 THEN
    p1 := p1 - p2;
    IF p1 < 0 THEN p2 := p2 + p1; p1 := 0; END IF;
  END IF;
  RETURN substr(s, (p1 + 1)::int, least(p2, 2147483647)::int);
END$$
;;
-- Its part of a text compares as every text does, ASCII case ignored (as
-- Mid's): an older year's form gave a plain text, which a new type cannot
-- replace in place.
DROP FUNCTION IF EXISTS @.jet_substr(citext, double precision)
;;
DROP FUNCTION IF EXISTS @.jet_substr(citext, double precision, double precision)
;;
CREATE FUNCTION @.jet_substr(citext, double precision) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL OR $2 IS NULL THEN NULL
   ELSE jet_substr_at($1::text, trunc($2)::bigint, 0, true)::citext COLLATE "C" END$$
;;
CREATE FUNCTION @.jet_substr(citext, double precision, double precision) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL OR $2 IS NULL OR $3 IS NULL THEN NULL
   ELSE jet_substr_at($1::text, trunc($2)::bigint, trunc($3)::bigint, false)::citext COLLATE "C" END$$
;;
-- Val: blanks, tabs and line feeds anywhere are skipped; the leading number
-- is read; &H and &O read hexadecimal and octal; "D" is an exponent letter.
CREATE FUNCTION @.jet_val_radix(text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE base int := CASE WHEN upper(substr($1, 2, 1)) = 'H' THEN 16 ELSE 8 END; v bigint := 0; d int;
BEGIN
  FOR i IN 3 .. char_length($1) LOOP
    d := strpos('0123456789ABCDEF', upper(substr($1, i, 1))) - 1;
    EXIT WHEN d < 0 OR d >= base;
    v := v * base + d;
  END LOOP;
  RETURN v;
END$$
;;
-- A text of digits alone (a month, a code: what a list sums over its rows)
-- reads at once, without the patterns.
CREATE FUNCTION @.jet_val(citext) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN NULL
   WHEN $1::text <> '' AND ltrim($1::text, '0123456789') = '' THEN $1::text::double precision
   WHEN translate($1::text, E' \t\n', '') ~* '^&[ho]' THEN jet_val_radix(translate($1::text, E' \t\n', ''))
   ELSE coalesce(substring(translate($1::text, E'dD \t\n', 'EE') FROM
     '^[\r\v\f]*([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)')::double precision, 0) END$$
;;
CREATE FUNCTION @.jet_val(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
;;
-- IIf: a condition, a number (not 0) or a text ("true", or a number).
CREATE FUNCTION @.jet_truth(citext) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN false
   WHEN $1::text ~ '^[ \t\n\r\v\f]*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t\n\r\v\f]*$'
     THEN btrim($1::text, E' \t\n\r\v\f')::double precision <> 0
   ELSE lower(btrim($1::text) COLLATE "C") = 'true' END$$
;;
CREATE FUNCTION @.jet_iif(boolean, anycompatible, anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 THEN $2 ELSE $3 END$$
;;
CREATE FUNCTION @.jet_iif(double precision, anycompatible, anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 <> 0 THEN $2 ELSE $3 END$$
;;
CREATE FUNCTION @.jet_iif(citext, anycompatible, anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN jet_truth($1) THEN $2 ELSE $3 END$$
;;
-- Instr([start,] s1, s2 [, compare]): compare 0 is binary, else ASCII case is ignored.
CREATE FUNCTION @.jet_instr(double precision, citext, citext, double precision) RETURNS bigint LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL OR $2 IS NULL OR $3 IS NULL THEN NULL
   WHEN jet_intarg($1) < 1 THEN jet_fail_int('无效的过程调用或参数')
   WHEN jet_intarg($1) > char_length($2::text)
     THEN CASE WHEN $3::text = '' AND jet_intarg($1) = char_length($2::text) + 1 THEN jet_intarg($1) ELSE 0 END
   WHEN $3::text = '' THEN jet_intarg($1)
   ELSE coalesce(nullif(CASE WHEN $4 IS NOT NULL AND jet_intarg($4) = 0
       THEN strpos(substr($2::text, jet_intarg($1)::int), $3::text)
       ELSE strpos(lower(substr($2::text, jet_intarg($1)::int) COLLATE "C"), lower($3::text COLLATE "C")) END, 0)
     + jet_intarg($1) - 1, 0) END$$
;;
CREATE FUNCTION @.jet_instr(double precision, citext, citext) RETURNS bigint LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT jet_instr($1, $2, $3, NULL::double precision)$$
;;
CREATE FUNCTION @.jet_instr(citext, citext) RETURNS bigint LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT jet_instr(1::double precision, $1, $2, NULL::double precision)$$
;;
-- Bytes of a text in GBK (GB18030 for characters outside it): the width
-- rule of Text(n) columns (ServerGbkBytesSql; an ASCII text is its own GBK).
CREATE FUNCTION @.jet_gbklen(citext) RETURNS integer LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN 0 WHEN octet_length($1::text) = char_length($1::text) THEN octet_length($1::text)
   ELSE @GBKBYTES($1) END$$
;;
-- Whether a text fits a Text(n) column: n GBK bytes at most (the same
-- rule as jet_gbklen). Every Text(n) column's check calls it. A check's
-- expression is read again from its stored form at every statement that
-- writes the table, and the conversion written out took ~1.5 kB to read
-- per column (the encoding's name alone is a 64-byte constant); this call
-- is read in a few hundred bytes, and a PL/pgSQL body is compiled once per
-- session, never inlined. NULL fits.
CREATE FUNCTION @.jet_fits(citext, integer) RETURNS boolean LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
  RETURN octet_length(convert_to(translate($1::text, E'\u1E3F\uE7C7', E'\uE7C7\u1E3F'), 'GB18030')) <= $2;
END$$
;;
-- The type of Text(n) columns, made once per width: citext in the "C"
-- collation, with the width check of jet_fits. An ASCII text is its own GBK
-- and is measured without a call. A type's check is read once per session
-- and runs only on the values a statement writes to such a column; a
-- table's check would be read anew at every statement that writes a row
-- and would run for each of its columns. A Text(n) column of an older year
-- keeps its table's check.
CREATE FUNCTION @.jet_text_types(widths integer[]) RETURNS void LANGUAGE plpgsql AS $$
DECLARE s text := '@S'::regnamespace::text; n integer;
BEGIN
  FOREACH n IN ARRAY widths LOOP
    CONTINUE WHEN n IS NULL OR n < 1 OR to_regtype(s || '.jet_text_' || n) IS NOT NULL;
    BEGIN
      EXECUTE format('CREATE DOMAIN %s.%I AS citext COLLATE "C" CHECK (CASE WHEN octet_length(VALUE::text) = '
                     'char_length(VALUE::text) THEN octet_length(VALUE::text) <= %s ELSE %s.jet_fits(VALUE, %s) END)',
                     s, 'jet_text_' || n, n, s, n);
    EXCEPTION WHEN duplicate_object THEN NULL;
    END;
  END LOOP;
END$$
;;
CREATE FUNCTION @.jet_str(double precision) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT (CASE WHEN $1 >= 0 THEN ' ' ELSE '' END || jet_text($1)::text)::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_str(citext) RETURNS citext LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT jet_str(jet_num($1))$$
;;
CREATE FUNCTION @.jet_cstr(citext) RETURNS citext LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN jet_fail_text('数据类型不匹配') ELSE $1 END$$
;;
CREATE FUNCTION @.jet_cstr(double precision) RETURNS citext LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN jet_fail_text('数据类型不匹配') ELSE jet_text($1) END$$
;;
CREATE FUNCTION @.jet_cstr(bigint) RETURNS citext LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN jet_fail_text('数据类型不匹配') ELSE jet_text($1) END$$
;;
-- CLng and CInt: halves to the even neighbour; a Long holds 32 bits.
CREATE FUNCTION @.jet_clng(bigint) RETURNS bigint LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN jet_fail_int('数据类型不匹配')
   WHEN $1 < -2147483648 OR $1 > 2147483647 THEN jet_fail_int('溢出') ELSE $1 END$$
;;
CREATE FUNCTION @.jet_clng(double precision) RETURNS bigint LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN jet_fail_int('数据类型不匹配')
   WHEN NOT (round($1) >= -2147483648 AND round($1) <= 2147483647) THEN jet_fail_int('溢出')
   ELSE round($1)::bigint END$$
;;
CREATE FUNCTION @.jet_clng(citext) RETURNS bigint LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN jet_fail_int('数据类型不匹配')
   WHEN $1::text ~ '^[ \t\n\r\v\f]*[+-]?[0-9]{1,18}[ \t\n\r\v\f]*$' THEN jet_clng(btrim($1::text, E' \t\n\r\v\f')::bigint)
   ELSE jet_clng(jet_num($1)) END$$
;;
CREATE FUNCTION @.jet_cdbl(double precision) RETURNS double precision LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN jet_fail_num('数据类型不匹配') ELSE $1 END$$
;;
CREATE FUNCTION @.jet_cdbl(citext) RETURNS double precision LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN jet_fail_num('数据类型不匹配') ELSE jet_num($1) END$$
;;
CREATE FUNCTION @.jet_int(bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
;;
CREATE FUNCTION @.jet_int(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT floor($1)$$
;;
CREATE FUNCTION @.jet_int(citext) RETURNS double precision LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT floor(jet_num($1))$$
;;
CREATE FUNCTION @.jet_fix(bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
;;
CREATE FUNCTION @.jet_fix(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT trunc($1)$$
;;
CREATE FUNCTION @.jet_fix(citext) RETURNS double precision LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT trunc(jet_num($1))$$
;;
CREATE FUNCTION @.jet_nz(anycompatible, anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce($1, $2)$$
;;
CREATE FUNCTION @.jet_nz(citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT coalesce($1, ''::citext COLLATE "C")$$
;;
-- Space: at most the longest text a stored field holds.
CREATE FUNCTION @.jet_space(double precision) RETURNS citext LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT CASE WHEN jet_intarg($1) < 0 OR jet_intarg($1) > 65535 THEN jet_fail_text('无效的过程调用或参数')
   ELSE repeat(' ', jet_intarg($1)::int)::citext COLLATE "C" END$$
;;
CREATE FUNCTION @.jet_sgn(double precision) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT sign($1)::integer$$
;;
CREATE FUNCTION @.jet_sgn(citext) RETURNS integer LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT sign(jet_num($1))::integer$$
;;
CREATE FUNCTION @.jet_isnull(anyelement) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN 1 ELSE 0 END$$
;;
CREATE FUNCTION @.jet_isnull(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NULL THEN 1 ELSE 0 END$$
;;
CREATE FUNCTION @.jet_ucase(citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT upper($1::text COLLATE "C")::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_lcase(citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT lower($1::text COLLATE "C")::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_trim(citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT btrim($1::text, ' ')::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_ltrim(citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT ltrim($1::text, ' ')::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_rtrim(citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT rtrim($1::text, ' ')::citext COLLATE "C"$$
;;
-- Date(): the day of the clock's value that the engine binds.
CREATE FUNCTION @.jet_date(citext) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT left($1::text, 10)::citext COLLATE "C"$$
;;
-- Like with Jet's patterns ("*", "?", "#", "[..]", "[!..]"): the pattern as
-- a regular expression over the text with ASCII letters upper-cased.
CREATE FUNCTION @.jet_like_regex(text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE p text := upper($1 COLLATE "C"); n int := char_length($1); i int := 1; c text; out text := '';
  j int; lo text; hi text; neg boolean; ranges text; closed boolean;
BEGIN
  WHILE i <= n LOOP
    c := substr(p, i, 1);
    IF c = '*' THEN out := out || '.*';
    ELSIF c = '?' THEN out := out || '.';
    ELSIF c = '#' THEN out := out || '[0-9]';
    ELSIF c = '[' THEN
      j := i + 1; neg := false; ranges := ''; closed := false;
      IF j <= n AND substr(p, j, 1) = '!' THEN neg := true; j := j + 1; END IF;
      -- "]" always ends the brackets: it cannot stand for itself inside them.
      WHILE j <= n LOOP
        IF substr(p, j, 1) = ']' THEN closed := true; EXIT; END IF;
        lo := substr(p, j, 1); hi := lo;
        IF j + 2 <= n AND substr(p, j + 1, 1) = '-' AND substr(p, j + 2, 1) <> ']' THEN
          hi := substr(p, j + 2, 1); j := j + 2;
        END IF;
        ranges := ranges || '\U' || lpad(to_hex(ascii(lo)), 8, '0') || '-\U' || lpad(to_hex(ascii(hi)), 8, '0');
        j := j + 1;
      END LOOP;
      IF NOT closed THEN
        out := out || '\[';  -- a lone "[" matches itself
      ELSE
        IF ranges = '' THEN
          IF neg THEN out := out || '.'; END IF;  -- "[]" matches the empty text
        ELSE
          out := out || '[' || CASE WHEN neg THEN '^' ELSE '' END || ranges || ']';
        END IF;
        i := j;
      END IF;
    ELSIF c ~ '^[A-Za-z0-9]$' OR ascii(c) >= 128 THEN out := out || c;
    ELSE out := out || '\' || c;
    END IF;
    i := i + 1;
  END LOOP;
  RETURN '^(?:' || out || ')$';
END$$
;;
CREATE FUNCTION @.jet_like(citext, citext) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT upper($1::text COLLATE "C") ~ jet_like_regex($2::text)$$
;;
CREATE FUNCTION @.jet_not_like(citext, citext) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT NOT (upper($1::text COLLATE "C") ~ jet_like_regex($2::text))$$
;;
CREATE FUNCTION @.jet_like(double precision, citext) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_like(jet_text($1), $2)$$
;;
CREATE FUNCTION @.jet_not_like(double precision, citext) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_not_like(jet_text($1), $2)$$
;;
CREATE OPERATOR @.~~~ (LEFTARG = citext, RIGHTARG = citext, FUNCTION = @.jet_like)
;;
CREATE OPERATOR @.!~~~ (LEFTARG = citext, RIGHTARG = citext, FUNCTION = @.jet_not_like)
;;
CREATE OPERATOR @.~~~ (LEFTARG = double precision, RIGHTARG = citext, FUNCTION = @.jet_like)
;;
CREATE OPERATOR @.!~~~ (LEFTARG = double precision, RIGHTARG = citext, FUNCTION = @.jet_not_like)
;;
-- The file's order: texts by their GBK bytes (GB18030 outside GBK) with
-- ASCII letters upper-cased, numbers as they are. IMMUTABLE so that an
-- index can hold it (the conversion's table never changes). An ASCII
-- text's GBK bytes are its own: a plain SQL expression of immutable parts
-- (its "\" doubled for bytea's escape form, which also keeps a text that
-- starts with "\x" from reading as hex), which the planner inlines
-- into the statement, so that a sort or a range over a million rows calls
-- no function per row; other texts go through jet_ord_wide. The body is
-- bound when it is made (RETURN), not by the search path of the session
-- that plans it: the planner inlines it into the indexes over it for any
-- session (another year's, a maintenance run). The server's GB18030 and
-- the program's differ in one pair of characters (U+1E3F and U+E7C7 trade
-- their codes), which change places before the conversion. An index over
-- the older forms of jet_ord holds the same keys. The text becomes bytes by
-- the cast, not by decode(..., 'escape'), which looks its format up by name
-- at every call: a sort computes the key for every row.
CREATE FUNCTION @.jet_ord_wide(text) RETURNS bytea LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
  RETURN convert_to(translate(upper($1 COLLATE "C"), E'\u1E3F\uE7C7', E'\uE7C7\u1E3F'), 'GB18030');
END$$
;;
CREATE FUNCTION @.jet_ord(citext) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN CASE WHEN octet_length($1::text) = char_length($1::text)
  THEN replace(upper($1::text COLLATE "C"), '\', '\\')::bytea ELSE @.jet_ord_wide($1::text) END
;;
CREATE FUNCTION @.jet_ord(text) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN CASE WHEN octet_length($1) = char_length($1)
  THEN replace(upper($1 COLLATE "C"), '\', '\\')::bytea ELSE @.jet_ord_wide($1) END
;;
CREATE FUNCTION @.jet_ord(anyelement) RETURNS anyelement LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
;;
-- The first two terms of an Order By (both ascending) as one key. Where the
-- first term has few values (a month, a category), a sort on two keys
-- compares the second at nearly every step and reads it out of the row
-- again each time: twice the time of a sort on one key. A text's part is
-- 0x01 and its key (Null's part is 0x00), the parts joined by 0x00, which
-- no key holds: the joined keys sort as the two terms do, Null first. A
-- term that is not a text has no part, so that the key is Null on every
-- row and the terms' own keys, which follow it, give the order; those keys
-- are Null when both are texts (jet_texts). Polymorphic and inlined: each
-- call resolves its parts for the types it is given (by the year's search
-- path, as the bodies read when the planner inlines them: a restore makes
-- the year under another name first), and the planner drops a key that
-- comes out Null on every row.
CREATE FUNCTION @.jet_ord_part(citext) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN CASE WHEN $1 IS NULL THEN '\x00'::bytea ELSE '\x01'::bytea || @.jet_ord($1) END
;;
CREATE FUNCTION @.jet_ord_part(text) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN CASE WHEN $1 IS NULL THEN '\x00'::bytea ELSE '\x01'::bytea || @.jet_ord($1) END
;;
CREATE FUNCTION @.jet_ord_part(anyelement) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT NULL::bytea$$
;;
CREATE FUNCTION @.jet_ord2(anyelement, anycompatible) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_ord_part($1) || '\x00'::bytea || jet_ord_part($2)$$
;;
CREATE FUNCTION @.jet_is_text(citext) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT true$$
;;
CREATE FUNCTION @.jet_is_text(text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT true$$
;;
CREATE FUNCTION @.jet_is_text(anyelement) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT false$$
;;
CREATE FUNCTION @.jet_texts(anyelement, anycompatible) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_is_text($1) AND jet_is_text($2)$$
;;
CREATE FUNCTION @.jet_lt(citext, citext) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT jet_ord($1) < jet_ord($2)$$
;;
CREATE FUNCTION @.jet_gt(citext, citext) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT jet_ord($1) > jet_ord($2)$$
;;
CREATE FUNCTION @.jet_le(citext, citext) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT jet_ord($1) <= jet_ord($2)$$
;;
CREATE FUNCTION @.jet_ge(citext, citext) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT jet_ord($1) >= jet_ord($2)$$
;;
CREATE FUNCTION @.jet_between(citext, citext, citext) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_ord($1) BETWEEN jet_ord($2) AND jet_ord($3)$$
;;
CREATE FUNCTION @.jet_lt(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT jet_ord($1) < jet_ord($2)$$
;;
CREATE FUNCTION @.jet_gt(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT jet_ord($1) > jet_ord($2)$$
;;
CREATE FUNCTION @.jet_le(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT jet_ord($1) <= jet_ord($2)$$
;;
CREATE FUNCTION @.jet_ge(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT jet_ord($1) >= jet_ord($2)$$
;;
CREATE FUNCTION @.jet_between(text, text, text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT jet_ord($1) BETWEEN jet_ord($2) AND jet_ord($3)$$
;;
CREATE FUNCTION @.jet_lt(bigint, bigint) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT $1 < $2$$
;;
CREATE FUNCTION @.jet_gt(bigint, bigint) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT $1 > $2$$
;;
CREATE FUNCTION @.jet_le(bigint, bigint) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT $1 <= $2$$
;;
CREATE FUNCTION @.jet_ge(bigint, bigint) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT $1 >= $2$$
;;
CREATE FUNCTION @.jet_between(bigint, bigint, bigint) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1 BETWEEN $2 AND $3$$
;;
CREATE FUNCTION @.jet_lt(double precision, double precision) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT $1 < $2$$
;;
CREATE FUNCTION @.jet_gt(double precision, double precision) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT $1 > $2$$
;;
CREATE FUNCTION @.jet_le(double precision, double precision) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT $1 <= $2$$
;;
CREATE FUNCTION @.jet_ge(double precision, double precision) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$SELECT $1 >= $2$$
;;
CREATE FUNCTION @.jet_between(double precision, double precision, double precision) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1 BETWEEN $2 AND $3$$
;;
-- The index over the sort keys of an index's columns (see the server's
-- CREATE INDEX), when one of them is a text: "<index>__ord".
CREATE FUNCTION @.jet_order_index(name text, tbl text, cols text[], descs boolean[]) RETURNS void LANGUAGE plpgsql AS $$
DECLARE rel regclass := to_regclass(format('%I.%I', current_schema(), tbl)); keys text := ''; texts boolean;
BEGIN
  SELECT bool_or(format_type(coalesce(nullif(t.typbasetype, 0), a.atttypid), NULL) IN ('citext', 'text')) INTO texts
    FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid WHERE a.attrelid = rel AND a.attname = ANY (cols);
  IF NOT coalesce(texts, false) THEN RETURN; END IF;
  FOR i IN 1 .. array_length(cols, 1) LOOP
    keys := keys || CASE WHEN i > 1 THEN ',' ELSE '' END || format('jet_ord(%I)', cols[i])
            || CASE WHEN descs[i] THEN ' DESC NULLS LAST' ELSE ' NULLS FIRST' END;
  END LOOP;
  EXECUTE format('CREATE INDEX %I ON %s (%s)', name || '__ord', rel, keys);
END$$
;;
-- Min and Max of texts in the file's order: the greatest of keys that carry
-- their text (hex of the sort key, a blank, the text; a blank sorts before
-- any hex digit), then the text again. Numbers pass as they are, so that
-- the server's own Min and Max (and their index) serve them.
CREATE FUNCTION @.jet_maxkey(citext) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT (encode(jet_ord($1), 'hex') || ' ' || $1::text) COLLATE "C"$$
;;
CREATE FUNCTION @.jet_maxkey(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT (encode(jet_ord($1), 'hex') || ' ' || $1) COLLATE "C"$$
;;
CREATE FUNCTION @.jet_maxkey(anyelement) RETURNS anyelement LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
;;
CREATE FUNCTION @.jet_keyof(text) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT substr($1, strpos($1, ' ') + 1)::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_keyof(anyelement) RETURNS anyelement LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
;;
-- A group's spelling: texts that differ in ASCII case alone fall in one
-- group, which shows the smallest of them by their bytes (min over the text
-- in the "C" collation), as a text of the year's collation again; other
-- values pass as they are. Bytes have no Min of their own: they go through
-- an array of one, which Min orders by its element.
CREATE FUNCTION @.jet_spellkey(citext) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1::text COLLATE "C"$$
;;
CREATE FUNCTION @.jet_spellkey(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1 COLLATE "C"$$
;;
CREATE FUNCTION @.jet_spellkey(bytea) RETURNS bytea[] LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $1 IS NOT NULL THEN ARRAY[$1] END$$
;;
CREATE FUNCTION @.jet_spellkey(anyelement) RETURNS anyelement LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
;;
CREATE FUNCTION @.jet_spelling(text) RETURNS citext LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1::citext COLLATE "C"$$
;;
CREATE FUNCTION @.jet_spelling(bytea[]) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1[1]$$
;;
CREATE FUNCTION @.jet_spelling(anyelement) RETURNS anyelement LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
;;
-- Sum of whole numbers is a whole number (the server's own would be exact
-- decimal); Avg a real, as on the file.
CREATE AGGREGATE @.jet_sum(bigint) (SFUNC = int8pl, STYPE = bigint, COMBINEFUNC = int8pl, PARALLEL = SAFE)
;;
CREATE AGGREGATE @.jet_sum(double precision) (SFUNC = float8pl, STYPE = double precision, COMBINEFUNC = float8pl, PARALLEL = SAFE)
;;
CREATE AGGREGATE @.jet_sum(boolean) (SFUNC = jet_sum_true, STYPE = bigint, COMBINEFUNC = int8pl, PARALLEL = SAFE)
;;
CREATE AGGREGATE @.jet_avg(double precision) (SFUNC = float8_accum, STYPE = double precision[], FINALFUNC = float8_avg,
  COMBINEFUNC = float8_combine, INITCOND = '{0,0,0}', PARALLEL = SAFE)
;;
-- The file's catalog as the data layer reads it: its tables (as created),
-- indexes (with their columns as the Jet text gave them) and triggers.
CREATE VIEW @.sqlite_master AS
  SELECT c.oid::bigint AS kv_rowid, 'table'::citext AS type, coalesce(obj_description(c.oid, 'pg_class'), c.relname)::citext AS name,
         coalesce(obj_description(c.oid, 'pg_class'), c.relname)::citext AS tbl_name, NULL::citext AS sql
    FROM pg_class c WHERE c.relnamespace = '@S'::regnamespace AND c.relkind = 'r'
  UNION ALL
  SELECT i.oid::bigint, 'index'::citext, i.relname::citext, coalesce(obj_description(t.oid, 'pg_class'), t.relname)::citext,
         ('CREATE INDEX ' || i.relname || ' ON ' || t.relname || coalesce(obj_description(i.oid, 'pg_class'), ''))::citext
    FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid
    WHERE i.relnamespace = '@S'::regnamespace AND i.relname LIKE 'jetidx\_%' AND i.relname NOT LIKE '%\_\_ord'
  UNION ALL
  SELECT g.oid::bigint, 'trigger'::citext, g.tgname::citext, coalesce(obj_description(t.oid, 'pg_class'), t.relname)::citext,
         pg_get_triggerdef(g.oid)::citext
    FROM pg_trigger g JOIN pg_class t ON t.oid = g.tgrelid
    WHERE t.relnamespace = '@S'::regnamespace AND NOT g.tgisinternal
;;
-- A Text(n) column of an older year checks its width through jet_fits
-- too (its older checks wrote the conversion out, or called jet_gbklen,
-- which every statement inlined anew). The rows there fit already: the
-- check holds for new rows without reading them again.
DO $$DECLARE c record;
BEGIN
  FOR c IN SELECT x.conrelid::regclass AS tbl, x.conname, a.attname,
                  substring(pg_get_constraintdef(x.oid) FROM '<= ([0-9]+)\)\)$') AS width
      FROM pg_constraint x JOIN pg_attribute a ON a.attrelid = x.conrelid AND a.attnum = x.conkey[1]
      WHERE x.connamespace = '@S'::regnamespace AND x.contype = 'c' AND cardinality(x.conkey) = 1
        AND pg_get_constraintdef(x.oid) ~ '^CHECK \(\((jet_gbklen\(|octet_length\(convert_to\(translate\().*<= [0-9]+\)\)$'
  LOOP
    EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I, ADD CONSTRAINT %I CHECK (jet_fits(%I, %s)) NOT VALID',
                   c.tbl, c.conname, c.conname, c.attname, c.width);
  END LOOP;
END$$
;;
-- Every table's hidden row number under a unique index: the lists read
-- their rows by it (rowid In (...)). A table of an older year gets it here.
DO $$DECLARE t regclass;
BEGIN
  FOR t IN SELECT c.oid FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attname = 'kv_rowid'
      WHERE c.relnamespace = '@S'::regnamespace AND c.relkind = 'r' AND NOT EXISTS (
        SELECT 1 FROM pg_index x WHERE x.indrelid = c.oid AND x.indisunique AND x.indnatts = 1 AND x.indkey[0] = a.attnum)
  LOOP
    EXECUTE format('ALTER TABLE %s ADD UNIQUE (kv_rowid)', t);
  END LOOP;
END$$
)SQL";

// Turns a name into a double-quoted SQL identifier. Inside the quotes the server takes the name as
// written; without them it would fold Y2026 to y2026 and stop at a blank or a hyphen.
// ServerSearchPath and ServerSchemaSql both take the schema through here, so the path, the
// qualified names, the catalog tests and the final COMMENT all mean the same schema. The result is
// an identifier, not a text literal: where it goes inside one, its apostrophes still have to be
// doubled, as ServerSchemaSql does twice.
QString QuoteIdentifier(const QString& name) {
  QString n = name;
  // A double quote inside the name would end the identifier early, so each one becomes two, which
  // the server reads back as one: a"b gives "a""b". This has to come before the outer quotes are
  // put on, or they would be doubled as well. An empty name would come out as a pair of quotes
  // with nothing between them, which the server refuses, so callers have to pass a real name.
  n.replace(u'"', QStringLiteral("\"\""));
  return u'"' + n + u'"';
}

}  // namespace

// Gives what the database as a whole needs once, however many years' schemas it holds. It has to
// run before the statements of ServerSchemaSql: the functions there take and return citext, and
// jet_fail_text, the first one created, already returns it. Without the type the installation
// would stop at that function.
QStringList ServerDatabaseSql() {
  // The extension goes into public because that is the second schema of ServerSearchPath; the
  // functions name the type simply as citext and find it there. IF NOT EXISTS lets the statement
  // run again without an error. It looks at the extension's name alone, so a citext already
  // installed in some other schema stays where it is, and the plain name would then not be found
  // through the path.
  return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext WITH SCHEMA public")};
}

// Builds the SQL expression for a value's width in GBK bytes. "中A" gives 3, two bytes for the
// first character and one for the second, where char_length would give 2. Null gives Null, since
// each function in the chain does, which is why jet_gbklen answers Null with 0 before it gets
// here. The bodies of jet_fits and jet_ord_wide in kSchemaSql write out the same exchange of two
// characters and the same conversion, so a change here has to be made there too, or width and
// order would follow different rules.
QString ServerGbkBytesSql(const QString& value) {
  return QStringLiteral("octet_length(convert_to(translate(%1::text, E'\\u1E3F\\uE7C7', E'\\uE7C7\\u1E3F'), 'GB18030'))")
      .arg(value);
}

// The year's schema comes first and public second: for y2026 the result is "y2026", public. Most
// function bodies call their helpers by plain name, and operators in translated statements carry
// no schema, so both are found only through this path, in any session that runs them. A "-"
// between the text 202603 and 1, for instance, reaches the year's jet_sub, which takes the text's
// leading number and gives 202602. The result is ready for a SET statement; inside a text literal
// its apostrophes must be doubled first.
QString ServerSearchPath(const QString& schema) { return QuoteIdentifier(schema) + QStringLiteral(", public"); }

// Gives the full installation of one year's schema as a list to be run in order and within one
// transaction: the first statement sets the search path for that transaction only, and the later
// ones rely on it. The schema must exist already, as nothing here creates it. The list can run
// again over an installed year: definitions are replaced, existing operators are kept, and the two
// DO blocks at the end look only for checks not yet going through jet_fits and for tables whose
// kv_rowid has no unique index.
QStringList ServerSchemaSql(const QString& schema) {
  // The text is UTF-8 because the failure messages in it are Chinese; reading it as Latin-1 would
  // garble them. Its order counts: the server checks a function body in the SQL language when it
  // is created, so a helper has to stand before its callers, as jet_fail_num does before jet_num
  // and jet_lead before jet_sub. The bodies of jet_ord are even bound to jet_ord_wide at that
  // moment. A new function therefore belongs below everything it calls.
  QString sql = QString::fromUtf8(kSchemaSql);
  // The installation runs again over an older year: every definition
  // replaces the one there. An operator has no such form; one that is
  // there already stays, bound to its function by name.
  sql.replace(QStringLiteral("CREATE FUNCTION @."), QStringLiteral("CREATE OR REPLACE FUNCTION @."));
  // These rewrites look for "@." and so have to come before the step that puts the schema's name
  // in its place. Replacing keeps the object's identity, so operators, domains and indexes over a
  // function go on with the new body. It cannot change a result type or a parameter's name; that
  // takes a DROP first, as jet_substr has. It rebuilds no index either: if jet_ord gave other
  // keys, the indexes made over it would still hold the old ones.
  sql.replace(QStringLiteral("CREATE AGGREGATE @."), QStringLiteral("CREATE OR REPLACE AGGREGATE @."));
  // The server replaces a view only if its present columns keep their names, types and order; new
  // ones may be added at the end alone. A change to the first columns of sqlite_master, from
  // kv_rowid to sql, would therefore need a DROP VIEW in front of it, or the installation would
  // fail on every year that has the view already.
  sql.replace(QStringLiteral("CREATE VIEW @."), QStringLiteral("CREATE OR REPLACE VIEW @."));
  // The schema's name in a text literal (the view's catalog test) and as a name.
  QString literal = QuoteIdentifier(schema);
  // The name is quoted twice, for two readers. The SQL parser takes off the apostrophes of the
  // literal, and regnamespace then reads what is left as an identifier, so the double quotes have
  // to be inside: without them Y2026 would be looked up as y2026. Doubling comes last because it
  // must also cover an apostrophe in the name itself: o'b becomes "o'b" and then '"o''b"'.
  literal.replace(u'\'', QStringLiteral("''"));
  // The placeholder is replaced together with its apostrophes, since the literal brings its own
  // pair. It stands where the text needs the schema as a value: in jet_text_types, in the
  // conditions of sqlite_master and in both DO blocks. There it limits the search to this schema,
  // so that a year's installation does not list or alter the tables of another year in the same
  // database.
  sql.replace(QStringLiteral("'@S'"), u'\'' + literal + u'\'');
  // Puts the quoted schema before each name that is created or bound: "@.jet_len" becomes
  // "y2026".jet_len, and for an operator "@.%" becomes "y2026".%, a form CREATE OPERATOR accepts.
  // The replacement knows no SQL and works inside function bodies, literals and comments as well,
  // so "@." may not be written in kSchemaSql for any other purpose. Helpers called without the
  // mark are left to the search path.
  sql.replace(QStringLiteral("@."), QuoteIdentifier(schema) + u'.');
  // The step before leaves this marker alone, as no point follows its "@". It stands in
  // jet_gbklen, where $1 is the function's own parameter, and it is reached only for a text that
  // is neither Null nor pure ASCII; those are answered by the earlier branches of the CASE. The
  // search is for the exact characters, so the marker with another argument, such as $2, would
  // stay in the text and the server would refuse the statement.
  sql.replace(QStringLiteral("@GBKBYTES($1)"), ServerGbkBytesSql(QStringLiteral("$1")));
  // The first statement sets the path with true as its last argument, which lets the setting end
  // with the transaction. Run one by one with automatic commits, the later statements would no
  // longer have it, and unqualified names such as jet_gtext, or jet_sum_true in the aggregate
  // jet_sum, would not be found. The path already holds double quotes from ServerSearchPath, and
  // as a literal it needs its apostrophes doubled too. Being a SELECT, this statement returns a
  // row, which whoever runs the list has to accept.
  QStringList out{QStringLiteral("SELECT set_config('search_path', %1, true)")
                      .arg(u'\'' + QString(ServerSearchPath(schema)).replace(u'\'', QStringLiteral("''")) + u'\'')};
  // Splitting at single semicolons would cut the PL/pgSQL bodies apart, since each of their lines
  // ends in one; a line holding nothing but ";;" occurs nowhere inside a body. The match is exact:
  // a blank after the ";;" would hide the separator, leave two statements in one piece and send
  // the ";;" to the server. The last statement needs no separator after it.
  for (const QString& part : sql.split(QStringLiteral("\n;;\n"))) {
    // The raw string begins with a line break, and the last piece ends with one. Trimming removes
    // them, so that the test for CREATE OPERATOR below sees the statement's first word. SQL
    // comments in front of a statement are not removed; they go to the server with it, which
    // ignores them.
    const QString statement = part.trimmed();
    // A separator at the very end of the text, or two in a row, would give an empty piece. Such a
    // piece is dropped here, so that the list holds only real statements and whoever runs it need
    // not handle an empty query.
    if (statement.isEmpty()) continue;
    // The server reports an operator that exists already as duplicate_function. Left alone, that
    // error would end the whole transaction; the block's handler undoes only its own statement and
    // lets the rest go on. An existing operator thus keeps its function, whose body has been
    // replaced above. The test looks at the start of the piece, so a "--" comment placed before a
    // CREATE OPERATOR in kSchemaSql would make it miss the wrapper and fail on a second
    // installation. The tag $op$ keeps the block's quoting apart from the plain $$ used elsewhere.
    if (statement.startsWith(QStringLiteral("CREATE OPERATOR ")))
      out << QStringLiteral("DO $op$BEGIN %1; EXCEPTION WHEN duplicate_function THEN NULL; END$op$").arg(statement);
    else
      out << statement;
  }
  // The version last: a year that holds it holds all of the above.
  out << QStringLiteral("COMMENT ON SCHEMA %1 IS '%2'").arg(QuoteIdentifier(schema), ServerSchemaVersionText());
  // The list ends with the version mark, set as the schema's comment. If a statement before it
  // fails, the mark is not reached, and the schema goes on showing its earlier version or none,
  // which ServerSchemaVersion reads as 1. The two parts of that last statement are filled in by
  // one arg call, in a single pass, so a "%2" that happened to be in the schema's name would stay
  // as it is.
  return out;
}

// Reads the version back from a schema's comment, as the counterpart of ServerSchemaVersionText:
// "qcfee 12" gives 12. Any comment not in that form gives 1, be it empty, written by hand or with
// words after the number. So 1 stands both for a schema marked with 1 and for one without a
// readable mark, and a caller cannot tell the two apart from this result.
int ServerSchemaVersion(const QString& comment) {
  // The anchors demand that the mark fills the comment, so "qcfee 12 copy" is not taken for
  // version 12. At most six digits keep the number within 999999, which always fits an int, so
  // toInt below needs no check of its own; seven digits do not match and count as no mark. Being
  // static, the expression is built once and shared by later calls.
  static const QRegularExpression re(QStringLiteral("^qcfee (\\d{1,6})$"));
  // A schema without a comment may arrive here as a null or an empty QString. Both are matched as
  // an empty text, which the pattern refuses, so neither needs a test beforehand.
  const QRegularExpressionMatch m = re.match(comment);
  // The group holds the digits alone, read as decimal, so leading zeros do no harm: "qcfee 007"
  // gives 7. The fallback is the lowest version in use rather than 0 or an error, so that an
  // unmarked schema compares as older than any later version.
  return m.hasMatch() ? m.captured(1).toInt() : 1;
}

// The wording has to fit the pattern in ServerSchemaVersion: another prefix here, or a number
// above 999999, and every schema marked with it would read as version 1. ServerSchemaSql puts this
// text between apostrophes without doubling any, so it must not contain one. The number is all
// that tells one installation from the next: if kSchemaSql changes while kServerSchemaVersion
// stays the same, a schema with the earlier definitions carries the same mark as one with the new
// ones.
QString ServerSchemaVersionText() { return QStringLiteral("qcfee %1").arg(kServerSchemaVersion); }

}  // namespace kvjet
