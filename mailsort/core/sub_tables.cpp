/*
 * Reads sub-board fields straight out of the raw SUBS.DAT bytes kept in the mailsort state, and
 * looks up a sub's network entries and subscriber list file. The field accessors find a record as
 * index times record size with no bounds check, so the caller must keep sub in range. SubEntries
 * checks its own index and range and gives null with a zero count instead.
 */
#include "mailsort/core/sub_tables.h"

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/install_config.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"

namespace {

const uint8_t* Record(uint32_t sub) {
  return CurrentMailsort().subboards.data() + static_cast<size_t>(sub) * kSubBoardRecordSize;
}

// A NUL-terminated text field that may fill its room without the NUL.
template <size_t N>
std::string TextField(const uint8_t* record, BytesField<N> field) {
  return GetFixedText(At(record, field), N);
}

}  // namespace

std::string SubName(uint32_t sub) { return TextField(Record(sub), kSubBoardName); }
std::string SubAreaName(uint32_t sub) { return TextField(Record(sub), kSubBoardArea); }
uint8_t SubFlags(uint32_t sub) { return Get(Record(sub), kSubBoardFlags); }
uint16_t SubMaximumPosts(uint32_t sub) { return Get(Record(sub), kSubBoardMaximumPosts); }
uint8_t SubStorageType(uint32_t sub) { return Get(Record(sub), kSubBoardStorageType); }
uint16_t SubNumericType(uint32_t sub) { return Get(Record(sub), kSubBoardNumericType); }

int SubNetworkWithoutXtr(uint32_t sub) {
  const uint8_t* r = Record(sub);
  // The network byte is read as signed, so a stored value of 0x80 or more comes back negative.
  return (Get(r, kSubBoardMoreFlags) & kSubNetworkInRecord) != 0
             ? static_cast<int8_t>(Get(r, kSubBoardNetwork))
             : 0;
}

const NetSubEntry* SubEntries(uint32_t sub, uint16_t* count) {
  const MailsortState& state = CurrentMailsort();
  *count = 0;
  if (sub >= state.sub_extensions.size()) return nullptr;
  const SubExtension& ext = state.sub_extensions[sub];
  // An empty range and one that runs past the entry table are both refused, so a returned pointer
  // always covers count entries.
  if (ext.entry_count == 0 || ext.first_entry + ext.entry_count > state.net_sub_entries.size()) {
    return nullptr;
  }
  *count = ext.entry_count;
  return &state.net_sub_entries[ext.first_entry];
}

std::string SubscriberListPath(const NetSubEntry& entry) {
  const RunValues& run = CurrentRun();
  // An unknown network index or a type string that could not be part of a file name gives an empty
  // path rather than a file name.
  if (entry.network >= run.networks.size() || !IsPlainNamePart(entry.type_string)) return "";
  return SubscriberListName(run.networks[entry.network].net_directory, entry.type_string);
}
