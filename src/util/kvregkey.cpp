#include "util/kvregkey.h"

#include <QSettings>

#include <memory>
#include <utility>

#include "util/kvgbk.h"
#include "util/kvsettings.h"
#include "util/numbertext.h"

namespace {

// The value name under which a key's unnamed (default) value is kept.
const QString kDefaultValueName = QStringLiteral("(Default)");

QString ValueKey(const QString& valueName) {
  return valueName.isEmpty() ? kDefaultValueName : valueName;
}

std::unique_ptr<QSettings> OpenStore() { return KvSettings(); }

// A group exists when it holds a value or a sub-key; the root always exists.
bool GroupExists(QSettings& s, const QString& group) {
  if (group.isEmpty()) return true;
  const int slash = group.lastIndexOf('/');
  const QString parent = slash < 0 ? QString() : group.left(slash);
  const QString leaf = group.mid(slash + 1);
  if (!parent.isEmpty()) s.beginGroup(parent);
  const bool found = s.childGroups().contains(leaf);
  if (!parent.isEmpty()) s.endGroup();
  return found;
}

QString Join(const QString& group, const QString& subKey) {
  const QString sub = CKvRegKey::GroupOf(subKey);
  if (group.isEmpty()) return sub;
  if (sub.isEmpty()) return group;
  return group + '/' + sub;
}

// The settings opened inside `group`, or null when the group is missing.
std::unique_ptr<QSettings> OpenGroup(const QString& group) {
  auto s = OpenStore();
  if (!GroupExists(*s, group)) return nullptr;
  if (!group.isEmpty()) s->beginGroup(group);
  return s;
}

bool Flush(QSettings& s) {
  s.sync();
  return s.status() == QSettings::NoError;
}

}  // namespace

QString CKvRegKey::RegistryFilePath() { return KvSettingsFile(); }

QString CKvRegKey::GroupOf(const QString& subKey) {
  QString g = subKey;
  g.replace('\\', '/');
  const QStringList parts = g.split('/', Qt::SkipEmptyParts);
  return parts.join('/');
}

bool CKvRegKey::Open(KvRegRoot, const QString& subKey, bool bCreate) {
  Close();
  const QString group = GroupOf(subKey);
  if (!bCreate) {
    auto s = OpenStore();
    if (!GroupExists(*s, group)) return false;
  }
  m_strGroup = group;
  m_bHeld = true;
  return true;
}

void CKvRegKey::Close() {
  m_strGroup.clear();
  m_bHeld = false;
}

long CKvRegKey::QueryValue(QString& value, const QString& valueName) const {
  if (!m_bHeld) return KVREG_NO_KEY;
  auto s = OpenStore();
  if (!m_strGroup.isEmpty()) s->beginGroup(m_strGroup);
  const QString key = ValueKey(valueName);
  if (!s->childKeys().contains(key)) return KVREG_NOT_FOUND;
  value = s->value(key).toString();
  return KVREG_OK;
}

bool CKvRegKey::GetString(KvRegRoot root, const QString& subKey, const QString& valueName,
                          QString& value) {
  CKvRegKey key;
  QString read;
  if (key.Open(root, subKey) && key.QueryValue(read, valueName) == KVREG_OK) {
    value = read;
    return true;
  }
  value.clear();
  return false;
}

bool CKvRegKey::SetString(KvRegRoot, const QString& subKey, const QString& valueName,
                          const QString& value) {
  auto s = OpenStore();
  const QString group = GroupOf(subKey);
  if (!group.isEmpty()) s->beginGroup(group);
  s->setValue(ValueKey(valueName), value);
  if (!group.isEmpty()) s->endGroup();
  return Flush(*s);
}

bool CKvRegKey::DeleteValue(KvRegRoot, const QString& subKey, const QString& valueName) {
  auto s = OpenStore();
  const QString group = GroupOf(subKey);
  if (!GroupExists(*s, group)) return false;
  if (!group.isEmpty()) s->beginGroup(group);
  const QString key = ValueKey(valueName);
  if (!s->childKeys().contains(key)) return false;
  s->remove(key);
  if (!group.isEmpty()) s->endGroup();
  return Flush(*s);
}

bool CKvRegKey::DeleteKey(KvRegRoot, const QString& subKey) {
  auto s = OpenStore();
  const QString group = GroupOf(subKey);
  if (group.isEmpty() || !GroupExists(*s, group)) return false;
  s->beginGroup(group);
  const bool hasSubKeys = !s->childGroups().isEmpty();
  s->endGroup();
  if (hasSubKeys) return false;
  s->remove(group);
  return Flush(*s);
}

long CKvRegKey::EnumSubKeyNames(QStringList& names, const QString& subKey) const {
  names.clear();
  if (!m_bHeld) return KVREG_NO_KEY;
  const auto s = OpenGroup(Join(m_strGroup, subKey));
  if (!s) return KVREG_NOT_FOUND;
  names = s->childGroups();
  return KVREG_OK;
}

bool CKvRegKey::EnumSubKeys(KvRegRoot root, const QString& subKey, QStringList& names) {
  CKvRegKey key;
  if (!key.Open(root, QString())) return false;
  return key.EnumSubKeyNames(names, subKey) == KVREG_OK;
}

long CKvRegKey::EnumValues(QStringList& values, QStringList& names, const QString& subKey) const {
  values.clear();
  names.clear();
  if (!m_bHeld) return KVREG_NO_KEY;
  const auto s = OpenGroup(Join(m_strGroup, subKey));
  if (!s) return KVREG_NOT_FOUND;
  const QStringList keys = s->childKeys();
  for (const QString& k : keys) {
    names.append(k == kDefaultValueName ? QString() : k);
    values.append(s->value(k).toString());
  }
  return KVREG_OK;
}

bool CKvRegKey::EnumValuesSorted(KvRegRoot root, const QString& subKey, QStringList& names,
                                 QStringList& values, int nSort) {
  CKvRegKey key;
  if (!key.Open(root, QString())) return false;
  if (key.EnumValues(values, names, subKey) != KVREG_OK) return false;
  if (nSort != 1 && nSort != 2) return true;

  // Sort keys computed once: GBK bytes for text order, the number for numeric.
  const int n = names.size();
  std::vector<QByteArray> textKeys;
  std::vector<qint64> numKeys;
  if (nSort == 1) {
    for (const QString& name : names) textKeys.push_back(kvgbk::Encode(name));
  } else {
    for (const QString& name : names) numKeys.push_back(TextToLong(name, 0));
  }
  auto before = [&](int a, int b) {
    return nSort == 1 ? textKeys[a] < textKeys[b] : numKeys[a] < numKeys[b];
  };
  // Exchange sort: every later entry that sorts before position d swaps with it.
  for (int d = 0; d < n; ++d) {
    for (int i = d + 1; i < n; ++i) {
      if (before(i, d)) {
        names.swapItemsAt(i, d);
        values.swapItemsAt(i, d);
        if (nSort == 1) std::swap(textKeys[i], textKeys[d]);
        else std::swap(numKeys[i], numKeys[d]);
      }
    }
  }
  return true;
}

bool CKvRegKey::DeleteAllValues(KvRegRoot root, const QString& subKey) {
  QStringList names, values;
  CKvRegKey key;
  if (!key.Open(root, QString()) || key.EnumValues(values, names, subKey) != KVREG_OK) return false;
  bool ok = true;
  for (const QString& name : names) ok = DeleteValue(root, subKey, name) && ok;
  return ok;
}

bool CKvRegKey::DeleteKeyTree(KvRegRoot root, const QString& subKey) {
  bool ok = true;
  if (!DeleteAllValues(root, subKey)) ok = false;
  QStringList subKeys;
  if (EnumSubKeys(root, subKey, subKeys)) {
    for (const QString& name : subKeys) {
      if (!DeleteKeyTree(root, subKey + '\\' + name)) ok = false;
    }
  }
  // A key whose values and sub-keys are gone no longer exists in the file; an
  // empty key is only refused when it never existed.
  if (!DeleteKey(root, subKey)) {
    auto s = OpenStore();
    if (GroupExists(*s, GroupOf(subKey))) ok = false;
  }
  return ok;
}

QString KvVaRazidKeyPath(const QString& productCode, const QString& versionKey) {
  return QStringLiteral("Software\\VaRazid\\%1\\%2").arg(productCode, versionKey);
}

QString KvRiRoveKeyPath(int productNumber, const QString& versionKey) {
  return QStringLiteral("Software\\RiRove\\%1\\%2").arg(productNumber).arg(versionKey);
}
