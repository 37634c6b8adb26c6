#pragma once
// The names of the areas of a table-form page, as the grid views and their
// layers pass them to each other (top to bottom): the title line, the head
// print-field rows, the column-header rows, the data rows, the total rows,
// the foot print-field rows ("TAIL" is read as "FOOT").
#include <QString>

namespace kvarea {
inline const QString kTopic = QStringLiteral("TOPIC");
inline const QString kHead = QStringLiteral("HEAD");
inline const QString kFormHead = QStringLiteral("FORMHEAD");
inline const QString kText = QStringLiteral("TEXT");
inline const QString kFormFoot = QStringLiteral("FORMFOOT");
inline const QString kFoot = QStringLiteral("FOOT");
inline const QString kTail = QStringLiteral("TAIL");
}  // namespace kvarea
