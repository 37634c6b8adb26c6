#pragma once
// A context menu made of command entries, for the small list windows that
// offer a handful of their own commands.
#include <QPoint>

#include <functional>
#include <span>

class QWidget;

struct KvCommandEntry {
  int id;            // 0 with a null text: a separator
  const char* text;  // UTF-8 menu text
};

// Shows the entries at `globalPos`, each enabled as `enabled` says; the
// chosen entry's command id, 0 when the menu was closed without a choice.
int KvTrackCommandMenu(QWidget* parent, const QPoint& globalPos, std::span<const KvCommandEntry> entries,
                       const std::function<bool(int)>& enabled);
