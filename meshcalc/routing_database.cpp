#include "meshcalc/routing_database.h"

#include <algorithm>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "meshcalc/model/node_record.h"

namespace {

// The outputs are written over the old contents from the start and then
// cut to the length written, rather than cut to nothing first: the file
// ends the same, and the file system need not free and take again the
// blocks of a file that keeps about its length from run to run. A write
// that fails leaves the file cut after what was written.
int OpenForRewrite(const std::string& path) { return ShareOpen(path, ShareExtra::kCreate); }

// Writes count bytes at the end of what is written so far; false when the
// write fell short (written then counts what went in).
bool WriteOn(int handle, const uint8_t* bytes, size_t count, int64_t* written) {
  const int64_t got = count == 0 ? 0 : PlatformWrite(handle, bytes, count);
  if (got > 0) *written += got;
  return got == static_cast<int64_t>(count);
}

void FinishRewrite(int handle, int64_t written) {
  PlatformTruncate(handle, written);
  CloseFile(handle);
}

// Writes bytes to directory + name, created or replaced whole.
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int handle = OpenForRewrite(path);
  if (handle < 1) return;
  int64_t written = 0;
  WriteOn(handle, bytes.data(), bytes.size(), &written);
  FinishRewrite(handle, written);
}

// BBSDATA.NET, run by run; each run is encoded into one block and written
// with one call.
void WriteNodeRecords(const std::string& path, const std::vector<NodeRecord>& nodes) {
  const int handle = OpenForRewrite(path);
  if (handle < 1) return;
  std::vector<uint8_t> run(kRoutingRunRecords * kNodeRecordSize);
  int64_t written = 0;
  for (size_t first = 0; first < nodes.size(); first += kRoutingRunRecords) {
    const size_t count = std::min<size_t>(kRoutingRunRecords, nodes.size() - first);
    for (size_t i = 0; i < count; ++i) {
      EncodeNodeRecord(nodes[first + i], run.data() + i * kNodeRecordSize);
    }
    if (!WriteOn(handle, run.data(), count * kNodeRecordSize, &written)) break;
  }
  FinishRewrite(handle, written);
}

// Gives the three list files the modification time of BBSDATA.NET. A list
// file that is missing is created empty; one that cannot be opened keeps
// its stamp.
void StampListFiles(const std::string& directory, const std::string& data_path) {
  FileStamp stamp;
  const int reader = ReadOnlyOpen(data_path);
  if (reader < 1) return;
  const bool have_stamp = PlatformGetStamp(data_path, &stamp);
  CloseFile(reader);
  if (!have_stamp) return;
  for (const std::string& path : {StampedSystemListName(directory),
                                  StampedConnectionListName(directory),
                                  StampedCalloutListName(directory)}) {
    const int handle = ShareOpen(path, ShareExtra::kCreate);
    if (handle < 1) continue;
    PlatformSetStamp(path, stamp);
    CloseFile(handle);
  }
}

}  // namespace

std::vector<uint8_t> RoutingIndexBytes(const std::vector<NodeRecord>& nodes) {
  std::vector<uint8_t> bytes(nodes.size() * 2);
  for (size_t i = 0; i < nodes.size(); ++i) {
    PutU16(bytes.data() + 2 * i, nodes[i].route == kNoRoute ? 0 : nodes[i].system);
  }
  return bytes;
}

std::vector<uint8_t> RoutingRouteBytes(const std::vector<NodeRecord>& nodes) {
  std::vector<uint8_t> bytes(nodes.size() * 2);
  for (size_t i = 0; i < nodes.size(); ++i) {
    PutU16(bytes.data() + 2 * i, static_cast<uint16_t>(nodes[i].route));
  }
  return bytes;
}

namespace {

// The routed records of the database on disk, or -1 when there is none or
// it is not well-formed. The files are read shared, as their readers do.
int32_t OldRoutedRecords(const std::string& directory) {
  const auto data = LoadTextFile(RoutingDataName(directory));
  if (!data || data->empty() || data->size() % kNodeRecordSize != 0) return -1;
  const size_t records = data->size() / kNodeRecordSize;
  const auto index = LoadTextFile(RoutingIndexName(directory));
  const auto routes = LoadTextFile(RoutingRouteName(directory));
  if (!index || !routes || index->size() != 2 * records || routes->size() != 2 * records) {
    return -1;
  }
  int32_t routed = 0;
  for (size_t i = 0; i < records; ++i) {
    if (GetU16(reinterpret_cast<const uint8_t*>(index->data()) + 2 * i) != 0) ++routed;
  }
  return routed;
}

}  // namespace

RoutingSafeguard CheckRoutingSafeguard(const NetworkModel& model) {
  RoutingSafeguard guard;
  guard.this_system_missing = true;
  for (const NodeRecord& r : model.node_table) {
    if (r.route != kNoRoute) ++guard.new_routed;
    if (r.system == model.this_system) guard.this_system_missing = false;
  }
  guard.old_routed = OldRoutedRecords(model.directory);
  guard.keep_old = guard.old_routed > 0 &&
                   (guard.this_system_missing || 2 * guard.new_routed < guard.old_routed);
  return guard;
}

int32_t WriteRoutingDatabase(NetworkModel* model) {
  const std::string& directory = model->directory;
  const std::vector<NodeRecord>& nodes = model->node_table;
  ProgressLine("Writing BBSDATA.NET");
  const std::string data_path = RoutingDataName(directory);
  WriteNodeRecords(data_path, nodes);
  StampListFiles(directory, data_path);

  ProgressLine("Writing BBSDATA.IND");
  int32_t routed = 0;
  for (const NodeRecord& r : nodes) {
    if (r.route != kNoRoute) ++routed;
  }
  WriteWholeFile(RoutingIndexName(directory), RoutingIndexBytes(nodes));
  WriteWholeFile(RoutingRouteName(directory), RoutingRouteBytes(nodes));
  return routed;
}
