/*
 * Builds a throwaway board installation on disk for tests, plus the file, packet and process
 * helpers those tests share. The Installation constructor creates the directory tree and fills
 * in-memory images of the configuration, network table, status record and name list. It then
 * writes each file, so a test can change a public field and call the matching Write method to
 * rewrite just that file. The packet helpers encode and walk messages laid out as a header, a list
 * of 16-bit values and a body. RunBinary starts a built program with a scrubbed environment and
 * collects its output through a temporary file.
 */
#include "common/testing/installation.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "common/status_layout.h"
#include "common/sub_board_layout.h"

namespace testing_support {

// Treats any open failure (a handle below 1) as an empty result, so a missing file and an empty
// file both read as "".
std::string ReadWholeFile(const std::string& path) {
  OpenRequest request;
  OpenError error;
  const int handle = PlatformOpen(path, request, &error);
  if (handle < 1) return "";
  const int64_t length = PlatformLength(handle);
  // A zero or negative length gives an empty string and skips the read.
  std::string bytes(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (!bytes.empty()) PlatformRead(handle, bytes.data(), bytes.size());
  PlatformClose(handle);
  return bytes;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  WriteFileInPieces(path, bytes, std::numeric_limits<size_t>::max());
}

// Always creates or truncates the file first, so empty bytes leave an empty file; a failed open
// writes nothing and reports nothing.
void WriteFileInPieces(const std::string& path, const std::string& bytes, size_t piece) {
  OpenRequest request;
  request.access = Access::kReadWrite;
  request.create = true;
  request.truncate = true;
  OpenError error;
  const int handle = PlatformOpen(path, request, &error);
  if (handle < 1) return;
  // Each write is at most piece bytes. With piece at the size_t maximum the first step covers
  // everything and the next addition ends the loop.
  for (size_t at = 0; at < bytes.size(); at += piece) {
    PlatformWrite(handle, bytes.data() + at, std::min(piece, bytes.size() - at));
  }
  PlatformClose(handle);
}

bool PathExists(const std::string& path) {
  return PlatformFileExists(path) || PlatformDirectoryExists(path);
}

PacketMessage MakeMessage(uint16_t main_type, uint16_t minor_type,
                          const std::string& body, uint16_t to_user,
                          uint16_t from_system, uint16_t from_user) {
  PacketMessage m;
  // Only length is derived, from body; list stays empty, and the destination system and timestamp
  // are fixed values for every test message.
  m.header.to_system = 1;
  m.header.to_user = to_user;
  m.header.from_system = from_system;
  m.header.from_user = from_user;
  m.header.main_type = main_type;
  m.header.minor_type = minor_type;
  m.header.timestamp = 800000000;
  m.header.length = static_cast<uint32_t>(body.size());
  m.body = body;
  return m;
}

std::string BuildPacket(const std::vector<PacketMessage>& messages) {
  std::string out;
  // Whatever list_count and length the header carries are encoded as given, so a test can build
  // deliberately inconsistent packets.
  for (const PacketMessage& m : messages) out += EncodeMessage(m.header, m.list, m.body);
  return out;
}

std::vector<PacketMessage> ParsePacket(const std::string& bytes, bool* well_formed) {
  std::vector<PacketMessage> out;
  size_t offset = 0;
  // Stops once fewer than a header's worth of bytes remain. Those leftover bytes then make the
  // packet count as not well formed.
  while (offset + kHeaderSize <= bytes.size()) {
    PacketMessage m;
    m.header = DecodeHeader(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
    // The list follows the header as two bytes per entry and the body follows the list. With
    // list_count 2 and length 5, the message ends kHeaderSize + 9 bytes past its start.
    const size_t list_end = offset + kHeaderSize + 2u * m.header.list_count;
    const size_t end = list_end + m.header.length;
    // A message whose list or body would run past the data is dropped, and the walk ends there.
    if (end > bytes.size()) break;
    for (size_t p = offset + kHeaderSize; p < list_end; p += 2) {
      m.list.push_back(GetU16(reinterpret_cast<const uint8_t*>(bytes.data()) + p));
    }
    m.body = bytes.substr(list_end, m.header.length);
    out.push_back(m);
    offset = end;
  }
  if (well_formed != nullptr) *well_formed = offset == bytes.size();
  return out;
}

namespace {

// Zero-fills the whole field and copies at most width - 1 bytes, so the last byte is always NUL.
// Longer text is cut short.
void PutText(uint8_t* p, size_t width, const std::string& text) {
  std::memset(p, 0, width);
  std::memcpy(p, text.data(), std::min(text.size(), width - 1));
}

}  // namespace

Installation::Installation(int network_count, int user_count, int sub_count,
                           const std::string& at_root)
    : keep_(!at_root.empty()) {
  // A given root is created and kept. Otherwise a fresh temporary directory is used and later
  // removed by the destructor. Every path below is built by appending to root.
  root = keep_ ? at_root : PlatformMakeTempDirectory();
  if (keep_) PlatformMakeDirectory(root);
  config_path = ConfigurationName(root);
  data_dir = root + "data/";
  text_dir = root + "text/";
  log_dir = root + "log/";
  PlatformMakeDirectory(data_dir);
  PlatformMakeDirectory(text_dir);
  PlatformMakeDirectory(log_dir);

  // Writes the three directory paths and the operator name into fixed-width fields at fixed
  // offsets of the configuration image.
  PutText(config.image.data() + 42, 81, text_dir);
  PutText(config.image.data() + 123, 81, log_dir);
  PutText(config.image.data() + 204, 81, data_dir);
  PutText(config.image.data() + 836, 36, "THE SYSOP");
  PutU16(config.image.data() + 954, 1);

  for (int i = 0; i < network_count; ++i) {
    NetworkRecord r;
    // Network i (from 0) is named "NET<i+1>" and gets the directory from NetDir(i), so the first
    // one is "NET1" in root/net1/.
    r.net_name = "NET" + std::to_string(i + 1);
    r.net_directory = NetDir(i);
    r.net_system = 1;
    PlatformMakeDirectory(r.net_directory);
    networks.push_back(r);
  }
  // These status fields must be set before WriteNames, which stores the user count into the same
  // image and writes STATUS.DAT.
  Put(status.data(), kStatusNetworkVersion, kStatusCurrentVersion);
  Put(status.data(), kStatusBias, 0.001f);

  // User numbers start at 1 and names are lettered from 'A', so user 1 is "USER A" and user 3 is
  // "USER C".
  for (int n = 1; n <= user_count; ++n) {
    names.push_back({"USER " + std::string(1, static_cast<char>('A' + n - 1)),
                     static_cast<uint16_t>(n)});
  }
  WriteConfig();
  WriteNetworks();
  // Writes one record more than there are users, covering records 0 through user_count, so each
  // user number indexes its own record.
  WriteUsers(user_count + 1);
  WriteNames();
  WriteSubs(sub_count);
}

Installation::~Installation() {
  // Only the temporary root is removed; a root given by the caller stays on disk.
  if (!keep_ && !root.empty()) PlatformRemoveTree(root);
}

std::string Installation::NetDir(int index) const {
  return root + "net" + std::to_string(index + 1) + "/";
}

void Installation::WriteConfig() const {
  WriteWholeFile(config_path,
                 std::string(reinterpret_cast<const char*>(config.image.data()),
                             config.image.size()));
}

void Installation::WriteNetworks() const {
  std::string bytes;
  for (const NetworkRecord& r : networks) {
    uint8_t record[kNetworkRecordSize];
    EncodeNetworkRecord(r, record);
    bytes.append(reinterpret_cast<const char*>(record), kNetworkRecordSize);
  }
  WriteWholeFile(NetworksTableName(data_dir), bytes);
}

void Installation::WriteStatus() const {
  WriteWholeFile(StatusRecordName(data_dir),
                 std::string(reinterpret_cast<const char*>(status.data()), status.size()));
}

// The records are all zero bytes, written in the default piece size.
void Installation::WriteUsers(int count) const {
  WriteFileInPieces(UserListName(data_dir),
                 std::string(static_cast<size_t>(count) * user_record_length, '\0'));
}

void Installation::WriteNames() {
  std::string bytes;
  for (const auto& [name, number] : names) {
    uint8_t entry[33];
    // Each entry is 33 bytes: the name in a 31-byte NUL-padded field, then the user number in the
    // last two bytes.
    PutText(entry, 31, name);
    PutU16(entry + 31, number);
    bytes.append(reinterpret_cast<const char*>(entry), 33);
  }
  WriteWholeFile(NameIndexName(data_dir), bytes);
  // The user count comes from the number of entries, so adding to names and calling this keeps
  // NAMES.LST and STATUS.DAT in step.
  Put(status.data(), kStatusUserCount, static_cast<uint16_t>(names.size()));
  WriteStatus();
}

void Installation::WriteSubs(int count) const {
  std::string bytes;
  for (int n = 0; n < count; ++n) {
    // The empty initializer zeroes the parts of the record outside the two text fields.
    uint8_t record[kSubBoardRecordSize] = {};
    // Subs are numbered from 0, so the first has the title "Sub number 0" and the short name
    // "SUB0".
    PutText(record, 41, "Sub number " + std::to_string(n));
    PutText(record + 41, 9, "SUB" + std::to_string(n));
    bytes.append(reinterpret_cast<const char*>(record), kSubBoardRecordSize);
  }
  WriteWholeFile(SubBoardsName(data_dir), bytes);
}

std::string Installation::LogText() const { return ReadWholeFile(NetworkLogName(log_dir)); }

std::string BinaryPath(const std::string& program) {
  return std::string(NETMAIL_BIN_DIR) + "/" + program;
}

ProgramResult RunBinary(const std::string& program,
                        const std::vector<std::string>& args,
                        const std::string& cwd,
                        const std::vector<std::string>& env) {
  ChildOptions options;
  options.working_directory = cwd;
  options.set_environment = env;
  // The three variables are removed from the child even if the test's own environment has them.
  options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
  // The child's output goes to a file in its own temporary directory; it is read back and the
  // directory removed before returning.
  const std::string output_dir = PlatformMakeTempDirectory();
  options.output_path = output_dir + "output.txt";
  // argv[0] is the bare program name, while the path actually run comes from BinaryPath.
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramResult result;
  result.status = RunChildWithOptions(BinaryPath(program), argv, options);
  result.output = ReadWholeFile(options.output_path);
  PlatformRemoveTree(output_dir);
  return result;
}

}  // namespace testing_support
