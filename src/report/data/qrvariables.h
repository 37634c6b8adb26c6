#pragma once
// The predefined variables of every new report (module 3 of KVVAR): the
// year file, the report and sub table at hand, the current cell, and the
// template expressions whose placeholder words the user replaces.
class CKvVarTable;

// Appends the 25 predefined variables in order, and "#dw" and "#dwa" after
// them when the data file holds a table BmYs (`bHasBmYs`). No test for
// names already present.
void QrAppendDefaultVariables(CKvVarTable* pTable, bool bHasBmYs);
