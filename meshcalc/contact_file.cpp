/*
 * Appends CONTACT.NET records for the callout systems the file lacks. It reads the system number
 * of each whole existing record, builds a zeroed record for each missing callout, and writes them
 * all at the file's end.
 */
#include "meshcalc/contact_file.h"

#include <algorithm>
#include <vector>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/whole_records.h"

namespace {

// The system numbers of the whole records of CONTACT.NET, in file order
// (none when the file cannot be read).
std::vector<uint16_t> LoadContactSystems(const std::string& path) {
  std::vector<uint16_t> systems;
  const std::vector<uint8_t> records = ReadWholeRecords(path, kContactRecordSize);
  for (size_t at = 0; at < records.size(); at += kContactRecordSize) {
    systems.push_back(GetU16(&records[at]));
  }
  return systems;
}

}  // namespace

void UpdateContactFile(NetworkModel* model) {
  const std::string path = ContactListName(model->directory);
  const std::vector<uint16_t> contacts = LoadContactSystems(path);

  std::vector<uint8_t> added;
  for (const CalloutEntry& c : model->callout_table) {
    // The check is against the file as read, not against records added in this loop, so a system
    // listed twice in the callout table gets two records.
    if (std::find(contacts.begin(), contacts.end(), c.system) != contacts.end()) continue;
    const size_t at = added.size();
    added.resize(at + kContactRecordSize, 0);
    PutU16(added.data() + at, c.system);
  }

  const int handle = ShareOpen(path, ShareExtra::kCreate);
  if (handle < 1) return;
  // Seeks to the end (origin 2), so new records follow any trailing partial record.
  PlatformSeek(handle, 0, 2);
  if (!added.empty()) PlatformWrite(handle, added.data(), added.size());
  CloseFile(handle);
}
