/*
 * Fills a variable table with predefined entries. Two static lists hold name, expression, type and
 * note as UTF-8 literals; Append decodes a row into a CKvFormulaVar and adds it to the caller's
 * table, so list order is table order. Expressions are stored as text and nothing is evaluated
 * here.
 */
#include "report/data/qrvariables.h"

#include "formula/kvvartable.h"

namespace {

struct DefaultVar {
  const char* name;
  // The lists write expressions as raw strings, so the backslashes in `jx()+"\..\"+...` reach the
  // variable unchanged. Expressions may refer to other variables by name: `#ymd` uses `#n`, `#y`
  // and `#m`. As an example, `#y2` with `dirn()` = 2 works out 3*(2-1)+1 = 4 and 3*2 = 6, the
  // months of the second quarter.
  const char* expression;
  int type;
  const char* note;
};

constexpr int kNumber = CKvFormulaVar::TYPE_NUMBER;
constexpr int kText = CKvFormulaVar::TYPE_TEXT;
// For variables whose kind of value is not fixed beforehand, such as `#t`, which takes whatever
// the current cell holds.
constexpr int kAuto = CKvFormulaVar::TYPE_AUTO;

// Stored exactly so, the unquoted 日 and 月 and the placeholder words
// included: the user copies them as templates.
const DefaultVar kDefaults[] = {
    {"#z", R"(jx())", kText, "当前年度文件名"},
    {"#z1", R"(jx()+"\..\"+str(#n-1)+right(jx(),4))", kText, "上年年度文件名"},
    {"#z2", R"("账套路径"+right(jx(),9))", kText, "某一账套的当前年度文件名"},
    {"#d", R"(dir())", kText, "当前报表名"},
    {"#d1", R"(#z1+str(dir(),len(jx())))", kText, "上年此表名(数据库格式的报表用)"},
    {"#c", R"(col())", kNumber, "当前表栏"},
    {"#r", R"(row())", kNumber, "当前表行"},
    {"#n", R"(val(left(right(jx(),8),4)))", kNumber, "当前年"},
    {"#y", R"(dirn())", kNumber, "当前月(此级表序号为月份数)"},
    {"#h", R"(dirn(1))", kNumber, "当前表号(一级子表用)"},
    {"#m", R"(day(#n,#y))", kNumber, "当前月的月末日"},
    {"#ymd", R"(str(#n)+"年 "+#y+"月 "+#m+日)", kText, "年、月、月末日，常用于负债表"},
    {"#ym", R"(str(#n)+"年 "+#y+月)", kText, "年、月，常用于月报表的报告期"},
    {"#u", R"(char(col())+row())", kText, "当前单元格坐标"},
    {"#t", R"(get(#u))", kAuto, "当前单元格内容"},
    {"#tc", R"(get(参照栏号+row()))", kAuto, "取参照栏中对应单元格的内容"},
    {"#tr", R"(get(char(col())+参照行号))", kAuto, "取参照行中对应单元格的内容"},
    {"#sr", R"(sum(char(col())+起始行号+:+char(col())+终止行号))", kNumber, "起止行固定纵向求和"},
    {"#sc", R"(sum(起始栏号+row()+:+终止栏号+row()))", kNumber, "起止栏固定横向求和"},
    {"#v", R"(char(horz())+vert())", kText, "组函数当前单元格坐标"},
    {"#k", R"(len(trim(get(#v)))=0)", kNumber, "组函数当前单元格内容为空"},
    {"#y1", R"("1:"+dirt())", kText, "第一期至当期(取累计数时常用于作报告期)"},
    {"#y2", R"(str(3*(dirn()-1)+1)+":"+str(3*dirn()))", kText, "季报报告期变量(当前表号为季数)"},
    {"#ty", R"(iif(#y<10,num(#y),iif(#y=10,"十","十"+right(num(#y),2))))", kText, "月份转换变量"},
    {"#jc", R"(iif(dir(2)=jx(),1,iif(dir(3)=jx(),2,iif(dir(4)=jx(),3,4))))", kNumber, "子表级次(1、2、3、4)"},
};

// Only for data files of the unit-code kind (table BmYs), whose functions
// dwzm and dwzma come from elsewhere.
const DefaultVar kUnitDefaults[] = {
    {"#dw", R"(iif(qrxh(1)<=2,dwzm(9,qrxh(1),qrxh(2),qrxh(3),qrxh(4),qrxh(5),qrxh(6))," "))", kText,
     "由子表序号产生的单位代码"},
    {"#dwa", R"(iif(qrxh(1)>2,co(),dwzma(#dw)))", kText, "编表单位名称"},
};

void Append(CKvVarTable* pTable, const DefaultVar& v) {
  pTable->Add(CKvFormulaVar(QString::fromUtf8(v.name), QString::fromUtf8(v.expression), v.type,
                            QString::fromUtf8(v.note)));
}

}  // namespace

void QrAppendDefaultVariables(CKvVarTable* pTable, bool bHasBmYs) {
  for (const DefaultVar& v : kDefaults) Append(pTable, v);
  // These rows go last, and `#dw` before `#dwa`, whose expression reads it.
  if (bHasBmYs)
    for (const DefaultVar& v : kUnitDefaults) Append(pTable, v);
}
