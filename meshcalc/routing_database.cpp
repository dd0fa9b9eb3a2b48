#include "meshcalc/routing_database.h"

#include <algorithm>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "meshcalc/model/node_record.h"

namespace {

// Each output is written beside its file under a name of its own, made
// durable, and renamed over the file, so that a reader (the transfer
// program, the board), a crash or a power cut finds the old file or the
// new one whole, never one cut short. The old file's deny-all lock is taken
// first, as the file is opened for rewriting, and held across the write,
// the sync and the rename; when it cannot be had nothing is written.
class Replacement {
 public:
  explicit Replacement(const std::string& path)
      : path_(path), temporary_(BesideName(path)) {}
  ~Replacement() {
    if (temp_handle_ >= 1) {
      CloseFile(temp_handle_);
      PlatformDelete(temporary_);
    }
    CloseFile(old_handle_);
  }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Locks the old file (when there is one) and opens the new one beside it.
  bool Begin() {
    old_handle_ = ShareOpen(path_);
    if (old_handle_ < 1 && LastOpenError() != OpenError::kNotFound) {
      return Fail(LastOpenError() == OpenError::kDenied ? "locked by another program"
                                                        : "cannot be opened");
    }
    temp_handle_ = ShareOpen(temporary_, ShareExtra::kCreateTruncate);
    if (temp_handle_ < 1) return Fail("cannot create " + temporary_);
    return true;
  }
  bool Write(const uint8_t* bytes, size_t count) {
    if (count == 0 || !failure_.empty()) return failure_.empty();
    if (PlatformWrite(temp_handle_, bytes, count) != static_cast<int64_t>(count)) {
      return Fail("cannot write " + temporary_);
    }
    return true;
  }
  // Makes the new file durable and puts it in the old one's place.
  bool Commit() {
    if (!failure_.empty()) return false;
    if (!PlatformFlushToDisk(temp_handle_)) return Fail("cannot sync " + temporary_);
    temp_handle_ = CloseFile(temp_handle_);
    if (!PlatformRenameReplace(temporary_, path_)) {
      PlatformDelete(temporary_);
      return Fail("cannot rename " + temporary_ + " over it");
    }
    if (!PlatformSyncDirectory(DirectoryOf(path_))) return Fail("cannot sync its directory");
    return true;
  }
  // The first failure as "PATH: cause", or "".
  const std::string& failure() const { return failure_; }

 private:
  static std::string BesideName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "~" + path.substr(name) + ".new";
  }
  static std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
  }
  bool Fail(const std::string& cause) {
    if (failure_.empty()) failure_ = path_ + ": " + cause;
    return false;
  }

  std::string path_;
  std::string temporary_;
  int old_handle_ = -1;
  int temp_handle_ = -1;
  std::string failure_;
};

// Writes bytes as the whole new content of path; false with *failure set
// when the old file stays.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* failure) {
  Replacement file(path);
  const bool done = file.Begin() && file.Write(bytes.data(), bytes.size()) && file.Commit();
  if (!done && failure->empty()) *failure = file.failure();
  return done;
}

// BBSDATA.NET, run by run; each run is encoded into one block and written
// with one call.
bool WriteNodeRecords(const std::string& path, const std::vector<NodeRecord>& nodes,
                      std::string* failure) {
  Replacement file(path);
  bool done = file.Begin();
  std::vector<uint8_t> run(kRoutingRunRecords * kNodeRecordSize);
  for (size_t first = 0; done && first < nodes.size(); first += kRoutingRunRecords) {
    const size_t count = std::min<size_t>(kRoutingRunRecords, nodes.size() - first);
    for (size_t i = 0; i < count; ++i) {
      EncodeNodeRecord(nodes[first + i], run.data() + i * kNodeRecordSize);
    }
    done = file.Write(run.data(), count * kNodeRecordSize);
  }
  done = done && file.Commit();
  if (!done && failure->empty()) *failure = file.failure();
  return done;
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

int32_t WriteRoutingDatabase(NetworkModel* model, std::string* failure) {
  std::string ignored;
  if (failure == nullptr) failure = &ignored;
  const std::string& directory = model->directory;
  const std::vector<NodeRecord>& nodes = model->node_table;
  ProgressLine("Writing BBSDATA.NET");
  const std::string data_path = RoutingDataName(directory);
  // The list stamps say the database is current: a database not written
  // leaves them as they are.
  if (WriteNodeRecords(data_path, nodes, failure)) StampListFiles(directory, data_path);

  ProgressLine("Writing BBSDATA.IND");
  int32_t routed = 0;
  for (const NodeRecord& r : nodes) {
    if (r.route != kNoRoute) ++routed;
  }
  ReplaceFile(RoutingIndexName(directory), RoutingIndexBytes(nodes), failure);
  ReplaceFile(RoutingRouteName(directory), RoutingRouteBytes(nodes), failure);
  return routed;
}
