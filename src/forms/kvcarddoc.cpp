#include "forms/kvcarddoc.h"

namespace {
// The card documents' layout command has no use without a card view.
constexpr int kCardLayoutCommand = 43409;
}  // namespace

CKvCardDoc::CKvCardDoc() {
  MapUpdate(kCardLayoutCommand, [](CKvCmdUI& ui) { ui.Enable(false); });
}

CKvCardDoc::~CKvCardDoc() = default;

void CKvCardDoc::OnCardContextMenu(QWidget*, int, int) {}

QString CKvCardDoc::GetCardTitle(int) { return m_entry.sName; }

int CKvCardDoc::GetCardDefaultValue(int) { return 30; }
