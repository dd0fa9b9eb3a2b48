/*
 * Builds the RouteTable from the bytes of the routing database and the text of the callout list.
 * LoadRouteTable reads both files, checks that the database holds whole records, and passes the
 * contents to RouteTableOf. RouteTableOf decodes the records into a NetworkModel, looks up each
 * system's record through FindRoutedNode, and then applies each callout entry's hold flag.
 */
#include "netxfer/route/route_table_files.h"

#include <cerrno>
#include <cstring>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_positioned_io.h"
#include "meshcalc/model/callout_list.h"
#include "meshcalc/model/model_lookups.h"
#include "meshcalc/model/network_model.h"
#include "meshcalc/model/node_record.h"

namespace {

constexpr uint16_t kHoldFlag = 0x40;  // ';' in the callout list

// The whole file, read under a deny-write open. missing tells a file that
// is not there from one that could not be read.
bool ReadShared(const std::string& path, std::string* bytes, bool* missing) {
  *missing = false;
  // A handle below 1 is a failed open. missing is set only for not-found, so a locked or
  // unreadable file is reported differently from an absent one.
  const int handle = ReadOnlyOpen(path);
  if (handle < 1) {
    *missing = LastOpenError() == OpenError::kNotFound;
    return false;
  }
  const int64_t length = PlatformLength(handle);
  bool ok = length >= 0;
  if (ok) {
    bytes->assign(static_cast<size_t>(length), '\0');
    // A short read fails the whole read, and the handle is closed either way.
    ok = PlatformReadAt(handle, 0, bytes->data(), bytes->size()) == length;
  }
  CloseFile(handle);
  return ok;
}

}  // namespace

RouteTable RouteTableOf(const std::string& database, const std::string& callout,
                        uint16_t this_system) {
  RouteTable table;
  table.this_system = this_system;
  NetworkModel model;
  model.this_system = this_system;
  model.has_node_table = true;
  // Trailing bytes short of a full record are ignored here, but LoadRouteTable rejects such a
  // database before calling.
  const size_t count = database.size() / kNodeRecordSize;
  model.node_table.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    model.node_table.push_back(DecodeNodeRecord(
        reinterpret_cast<const uint8_t*>(database.data()) + i * kNodeRecordSize));
    // node_keys holds the system numbers in file order, parallel to node_table.
    model.node_keys.push_back(model.node_table.back().system);
  }
  for (const NodeRecord& record : model.node_table) {
    // Each system is looked up rather than its record taken directly, so every duplicate of a
    // system yields the one record the lookup finds. A null result gives -1.
    const NodeRecord* routed = FindRoutedNode(&model, record.system);
    table.hop[record.system] = routed != nullptr ? routed->route : -1;
  }
  // The last entry of a system decides, as in meshcalc's hand-back.
  for (const CalloutEntry& entry : ParseCalloutNet(callout)) {
    // Each entry overwrites the flag, setting it false as well as true, so a later entry without
    // ';' clears an earlier one.
    table.hold[entry.system] = (entry.flags & kHoldFlag) != 0;
  }
  return table;
}

bool LoadRouteTable(const std::string& directory, uint16_t this_system, RouteTable* table,
                    std::string* failure) {
  const std::string database_path = RoutingDataName(directory);
  std::string database;
  bool missing = false;
  // A missing database is reported with a hint to run meshcalc, and any other read failure with
  // the system error text.
  if (!ReadShared(database_path, &database, &missing)) {
    *failure = database_path + (missing ? ": not found (run meshcalc first)"
                                        : ": cannot be read (" + std::string(strerror(errno)) + ")");
    return false;
  }
  if (database.size() % kNodeRecordSize != 0) {
    *failure = Format("%s: %zu bytes, not whole %d-byte records", database_path.c_str(),
                      database.size(), kNodeRecordSize);
    return false;
  }
  std::string callout;
  const std::string callout_path = CalloutListName(directory);
  // A missing callout list is not a failure: callout stays empty and no system is held.
  if (!ReadShared(callout_path, &callout, &missing) && !missing) {
    *failure = callout_path + ": cannot be read";
    return false;
  }
  *table = RouteTableOf(database, callout, this_system);
  return true;
}
