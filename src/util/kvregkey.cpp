/*
 * Keeps registry-style keys and values in a QSettings store: a key path becomes a group, and a
 * value name becomes a key inside it. Paths go through GroupOf and then ResolveGroup, which finds
 * the existing spelling whatever the case; StoredValueKey does the same for value names. An open
 * key holds only its group path and a flag, so reads and writes open the store anew, and changes
 * are synced before the call returns. The root argument selects nothing, so all roots share one
 * store.
 */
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

// A value name as stored: QSettings reads "/" and "\\" in a key as group
// separators, so they (and the escape "%") are written as %XX; any other
// character stands for itself.
QString EncodeName(const QString& name) {
  // The "%" is escaped as well, so that a name that really contains "%2F" is stored as "%252F" and
  // can be told from an escaped slash.
  QString out;
  out.reserve(name.size());
  for (QChar c : name) {
    if (c == u'%') out += QStringLiteral("%25");
    else if (c == u'/') out += QStringLiteral("%2F");
    else if (c == u'\\') out += QStringLiteral("%5C");
    else out += c;
  }
  return out;
}

QString DecodeName(const QString& stored) {
  if (!stored.contains(u'%')) return stored;
  QString out = stored;
  out.replace(QStringLiteral("%2F"), QStringLiteral("/"), Qt::CaseInsensitive);
  out.replace(QStringLiteral("%5C"), QStringLiteral("\\"), Qt::CaseInsensitive);
  // Must come last: "%252F" becomes "%2F" here and is left alone, whereas decoding "%25" first
  // would turn it into "/".
  out.replace(QStringLiteral("%25"), QStringLiteral("%"));
  return out;
}

QString ValueKey(const QString& valueName) {
  return valueName.isEmpty() ? kDefaultValueName : valueName;
}

// The stored key of a value of the current group: names compare ignoring
// case, as the registry's did; a new value keeps the spelling it is given.
QString StoredValueKey(QSettings& s, const QString& valueName) {
  // The search covers only the group the caller has entered with beginGroup, so that must be done
  // before the call.
  const QString name = ValueKey(valueName);
  for (const QString& k : s.childKeys())
    if (DecodeName(k).compare(name, Qt::CaseInsensitive) == 0) return k;
  return EncodeName(name);
}

bool HasValue(QSettings& s, const QString& valueName) {
  const QString name = ValueKey(valueName);
  for (const QString& k : s.childKeys())
    if (DecodeName(k).compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

std::unique_ptr<QSettings> OpenStore() { return KvSettings(); }

// The stored spelling of a group: each level matches an existing one
// ignoring case; levels that do not exist keep the spelling given. True when
// every level exists (the root always does).
bool ResolveGroup(QSettings& s, const QString& group, QString* stored) {
  // Expects the settings at their root, since each lookup enters the path built so far and leaves
  // it again. With "Software/RiRove" stored, "software/rirove/7" gives "Software/RiRove/7" and
  // false.
  QString path;
  bool exists = true;
  for (const QString& level : group.split(u'/', Qt::SkipEmptyParts)) {
    QString match = level;
    // Once a level is missing nothing can exist below it, so the remaining levels are appended
    // without a lookup.
    if (exists) {
      if (!path.isEmpty()) s.beginGroup(path);
      const QStringList children = s.childGroups();
      if (!path.isEmpty()) s.endGroup();
      exists = false;
      for (const QString& c : children) {
        if (c.compare(level, Qt::CaseInsensitive) == 0) {
          match = c;
          exists = true;
          break;
        }
      }
    }
    path = path.isEmpty() ? match : path + u'/' + match;
  }
  if (stored) *stored = path;
  return exists;
}

bool GroupExists(QSettings& s, const QString& group) { return ResolveGroup(s, group, nullptr); }

QString Join(const QString& group, const QString& subKey) {
  const QString sub = CKvRegKey::GroupOf(subKey);
  if (group.isEmpty()) return sub;
  if (sub.isEmpty()) return group;
  return group + '/' + sub;
}

// The settings opened inside `group`, or null when the group is missing.
std::unique_ptr<QSettings> OpenGroup(const QString& group) {
  auto s = OpenStore();
  QString stored;
  if (!ResolveGroup(*s, group, &stored)) return nullptr;
  // The group is left open on purpose: callers use names relative to it and simply drop the object
  // when done.
  if (!stored.isEmpty()) s->beginGroup(stored);
  return s;
}

bool Flush(QSettings& s) {
  // Writes the change out now, so that a failure can be reported to the caller instead of passing
  // unseen in the destructor.
  s.sync();
  return s.status() == QSettings::NoError;
}

}  // namespace

QString CKvRegKey::RegistryFilePath() { return KvSettingsFile(); }

QString CKvRegKey::GroupOf(const QString& subKey) {
  QString g = subKey;
  g.replace('\\', '/');
  // Empty parts vanish, so leading, trailing and doubled separators do not matter:
  // "\Software\\RiRove\" gives "Software/RiRove".
  const QStringList parts = g.split('/', Qt::SkipEmptyParts);
  return parts.join('/');
}

bool CKvRegKey::Open(KvRegRoot, const QString& subKey, bool bCreate) {
  // The old key is released first, so a failed open leaves the object closed and not on its
  // previous key.
  Close();
  const QString group = GroupOf(subKey);
  // With bCreate nothing is written: the key counts as held, but its group appears only when a
  // value is set. Until then QueryValue returns KVREG_NOT_FOUND.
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
  const auto s = OpenGroup(m_strGroup);
  // On this path `value` is left untouched; GetString is the one that clears it.
  if (!s || !HasValue(*s, valueName)) return KVREG_NOT_FOUND;
  value = s->value(StoredValueKey(*s, valueName)).toString();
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
  QString group;
  // The result is ignored because setValue creates missing levels. The call is needed for the
  // spelling, without which a path in another case would start a second group.
  ResolveGroup(*s, GroupOf(subKey), &group);
  if (!group.isEmpty()) s->beginGroup(group);
  s->setValue(StoredValueKey(*s, valueName), value);
  if (!group.isEmpty()) s->endGroup();
  return Flush(*s);
}

bool CKvRegKey::DeleteValue(KvRegRoot, const QString& subKey, const QString& valueName) {
  auto s = OpenStore();
  QString group;
  if (!ResolveGroup(*s, GroupOf(subKey), &group)) return false;
  if (!group.isEmpty()) s->beginGroup(group);
  if (!HasValue(*s, valueName)) return false;
  s->remove(StoredValueKey(*s, valueName));
  if (!group.isEmpty()) s->endGroup();
  return Flush(*s);
}

bool CKvRegKey::DeleteKey(KvRegRoot, const QString& subKey) {
  auto s = OpenStore();
  QString group;
  // The empty path is refused first, since QSettings::remove with an empty key deletes everything
  // in the current group.
  if (GroupOf(subKey).isEmpty() || !ResolveGroup(*s, GroupOf(subKey), &group)) return false;
  s->beginGroup(group);
  const bool hasSubKeys = !s->childGroups().isEmpty();
  s->endGroup();
  // A key with sub-keys is not deleted; DeleteKeyTree removes those first.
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
  // The root group always resolves, so a missing key is reported by the enumeration instead.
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
    // The unnamed value is listed with an empty name, which ValueKey maps back, so the names can
    // be passed to DeleteValue as they are. Both lists keep the same order and length.
    names.append(k == kDefaultValueName ? QString() : DecodeName(k));
    values.append(s->value(k).toString());
  }
  return KVREG_OK;
}

bool CKvRegKey::EnumValuesSorted(KvRegRoot root, const QString& subKey, QStringList& names,
                                 QStringList& values, int nSort) {
  CKvRegKey key;
  if (!key.Open(root, QString())) return false;
  // EnumValues takes the values first and the names second, the reverse of this method; both are
  // QStringList, so the compiler would not notice a swap.
  if (key.EnumValues(values, names, subKey) != KVREG_OK) return false;
  // Any other nSort keeps the order in which the store lists the keys.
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
    // With the numeric keys 10, 9, 2 the first pass gives 9, 10, 2 and then 2, 10, 9; the second
    // gives 2, 9, 10. The sort key moves along with its name and value, because the next
    // comparison reads it by position.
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
  // A missing key gives false, while a key without values gives true.
  if (!key.Open(root, QString()) || key.EnumValues(values, names, subKey) != KVREG_OK) return false;
  bool ok = true;
  // DeleteValue stands before "&& ok", so the remaining values are still tried after a failure.
  for (const QString& name : names) ok = DeleteValue(root, subKey, name) && ok;
  return ok;
}

bool CKvRegKey::DeleteKeyTree(KvRegRoot root, const QString& subKey) {
  bool ok = true;
  // A key holding nothing but values disappears with the last of them, so the enumeration below
  // then fails and the recursion is skipped.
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
    // DeleteKey also returns false for a key that has already vanished, so only one that is still
    // there counts as a failure.
    if (GroupExists(*s, GroupOf(subKey))) ok = false;
  }
  return ok;
}

QString KvVaRazidKeyPath(const QString& productCode, const QString& versionKey) {
  // The backslashes become group separators in GroupOf. Both arguments are filled in one pass, so
  // a "%2" within productCode is not replaced.
  return QStringLiteral("Software\\VaRazid\\%1\\%2").arg(productCode, versionKey);
}

QString KvRiRoveKeyPath(int productNumber, const QString& versionKey) {
  // Chained calls are harmless here, because the number goes in first and cannot bring a marker
  // with it.
  return QStringLiteral("Software\\RiRove\\%1\\%2").arg(productNumber).arg(versionKey);
}
