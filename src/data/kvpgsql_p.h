#pragma once
// Inside the data layer only: the server engine (PostgreSQL through libpq),
// one year (a schema of the office's database) per connection.
#include <memory>

#include "data/kvdatabase_p.h"
#include "util/kvlocation.h"

namespace kvdata_detail {

// Opens the year `loc` names; throws CKvDbException as CKvDatabase::Open
// says (kvdbCantOpen for a server that cannot be reached or a year that is
// not there, kvdbBusy when exclusive work holds the year, or `exclusive`
// is asked while another holder has it open).
std::shared_ptr<Connection> OpenServerYear(const CKvServerLocator& loc, bool exclusive);
// Makes the year `loc` names (its schema with the functions the statements
// use) and leaves it open; throws when it exists or cannot be made.
std::shared_ptr<Connection> CreateServerYear(const CKvServerLocator& loc);
// The years (names) of the server `loc` names, sorted.
QStringList ListServerYears(const CKvServerLocator& loc);
// Whether a holder (of any process or PC) has the year open.
bool IsServerYearInUse(const CKvServerLocator& loc);
// Drops the year when nobody has it open; false when it is in use or
// cannot be dropped.
bool DropServerYear(const CKvServerLocator& loc);
// Puts the year `source` in the place of `target` (both of one database)
// when nobody has either open; false otherwise.
bool ReplaceServerYear(const CKvServerLocator& source, const CKvServerLocator& target);
// Whether the year exists.
bool ServerYearExists(const CKvServerLocator& loc);

}  // namespace kvdata_detail
