#pragma once
// Hands the fee module to the program: its data type goes first in the
// module list, and the settings command "系统参数 ..." (44402) runs the
// parameter list on the open yearly data file.
class CKvwtApp;
class CKvDocTemplate;
struct WtTemplateSpec;

// The template of one fee document kind with its own document and view
// classes (the business window and the three fee lists).
CKvDocTemplate* MakeFeeTemplate(const WtTemplateSpec& spec);

void RegisterFeeModule(CKvwtApp& app);
