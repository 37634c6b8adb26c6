/*
 * Fixed tables give each numbered fee parameter its name, default and, for integers, its range,
 * and the stored rows are laid over the defaults. Loading assigns by position and never lengthens
 * a list, so the defaults must be in place first. The same position links a table entry, a held
 * value and the stored row number.
 */
#include "fee/wtparams.h"

#include "data/syscsrecord.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"

namespace {

struct IntParamDef {
  const char* name;
  int min;
  int max;
  int def;
};

// Entries stand in the order of WtIntParam, whose values index this table; moving one would also
// attach rows already stored to another parameter.
const IntParamDef kIntParams[WT_INT_PARAM_COUNT] = {
    {"收费单位码长度", 1, 4, 2},
    {"客户码长度", 1, 10, 4},
    {"交费期间(0按月,1按季,2按年)", 0, 2, 1},
    {"交费时间单位(0日,1月,2年)", 0, 2, 1},
    {"交费时间", 0, 31, 1},
    {"滞纳金收取方式(0按天数,1按积数,2按首欠费月积数)", 0, 2, 0},
    {"收费期内欠费收滞纳金吗(0否,1是)", 0, 1, 0},
    {"一日内可以处理多天业务吗(0否,1是)", 0, 1, 0},
    {"每日必作日初始化吗(0否,1是)", 0, 1, 0},
};

const struct {
  const char* name;
  double def;
} kDoubleParams[WT_DOUBLE_PARAM_COUNT] = {
    {"日滞纳金(元)", 0.09},
    {"日滞纳金率(‰)", 0.0},
};

}  // namespace

void CWtParams::SetDefaults() {
  m_arIntParam.clear();
  for (const IntParamDef& def : kIntParams) m_arIntParam.append(def.def);
  m_arDoubleParam.clear();
  for (const auto& def : kDoubleParams) m_arDoubleParam.append(def.def);
  m_arTextParam.clear();
}

void CWtParams::Load(CKvDatabase* pDb) {
  // Without a database the values held stay, so FromFile then returns plain defaults.
  if (!pDb) return;
  QList<CSysCsRecord> rows;
  CSysCsRecord(pDb).SelectAll(WT_PARAM_GROUP, &rows, pDb);
  for (const CSysCsRecord& row : rows) {
    const int n = row.CsN;
    // CsN 101, for example, fails this test and sets double 1, the daily rate. Text rows from 200
    // on find an empty list after SetDefaults and are skipped.
    if (n >= 0 && n < 100 && n < m_arIntParam.size()) {
      m_arIntParam[n] = kvnum::ScanIntInRange(row.CsVal);
    } else if (n >= 100 && n < 200 && n - 100 < m_arDoubleParam.size()) {
      m_arDoubleParam[n - 100] = kvnum::Scan(row.CsVal);
    } else if (n >= 200 && n < 300 && n - 200 < m_arTextParam.size()) {
      m_arTextParam[n - 200] = row.CsVal;
    }
  }
}

CWtParams CWtParams::FromFile(CKvDatabase* pDb) {
  CWtParams params;
  params.Load(pDb);
  return params;
}

QStringList CWtParams::IntNames() {
  QStringList names;
  for (const IntParamDef& def : kIntParams) names.append(QString::fromUtf8(def.name));
  return names;
}

QStringList CWtParams::DoubleNames() {
  QStringList names;
  for (const auto& def : kDoubleParams) names.append(QString::fromUtf8(def.name));
  return names;
}

// An index outside the table gives an empty name, as does the text kind.
QString CWtParams::Name(int kind, int index) {
  if (kind == WT_PARAM_INT) return IntNames().value(index);
  if (kind == WT_PARAM_DOUBLE) return DoubleNames().value(index);
  return QString();
}

// An unknown index gives 0 here and in IntMax.
int CWtParams::IntMin(int index) {
  return index >= 0 && index < WT_INT_PARAM_COUNT ? kIntParams[index].min : 0;
}

int CWtParams::IntMax(int index) {
  return index >= 0 && index < WT_INT_PARAM_COUNT ? kIntParams[index].max : 0;
}

QString CWtParams::StoredIntText(int value) { return kvnum::ToText(static_cast<qint64>(value)); }

QString CWtParams::StoredDoubleText(double value) { return kvnum::ToText(value, 6); }

QString CWtParams::ListIntText(int value) { return kvnum::ToText(static_cast<qint64>(value)); }

QString CWtParams::ListDoubleText(double value) { return FormatNumber(value, 0, 0, 6, false); }
