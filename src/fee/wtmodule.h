#pragma once
// Hands the fee module to the program: its data type goes first in the
// module list, and the settings command "系统参数 ..." (44402) runs the
// parameter list on the open yearly data file.
class CKvwtApp;

void RegisterFeeModule(CKvwtApp& app);
