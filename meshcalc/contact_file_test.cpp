/*
 * Table-driven check of UpdateContactFile. Each case writes CONTACT.NET or leaves it absent,
 * parses a callout list, and compares the file's bytes afterwards.
 */
#include "meshcalc/contact_file.h"

#include <gtest/gtest.h>

#include "meshcalc/model/callout_list.h"
#include "meshcalc/output_test_support.h"

namespace {

using output_testing::TempDirectory;

// A record is the system as a little-endian u16 followed by 32 fill bytes.
std::string Record(uint16_t system, char fill = '\0') {
  std::string r(kContactRecordSize, fill);
  r[0] = static_cast<char>(system & 0xFF);
  r[1] = static_cast<char>(system >> 8);
  return r;
}

TEST(ContactFileTest, AppendsRecordsForCalloutSystemsItLacks) {
  // Old records are filled with x and y, so the bytes that must be kept differ from the zeros of
  // new records. In the trailing-bytes case the new record lands after zz, off the 34-byte
  // boundary.
  const std::string kept = Record(7, 'x') + Record(300, 'y');
  struct Case {
    const char* label;
    bool exists;
    std::string before;
    const char* callout;
    std::string after;
  } cases[] = {
      {"no file", false, "", "@5 @3", Record(5) + Record(3)},
      {"all present", true, kept, "@300 @7", kept},
      {"two trailing bytes kept", true, kept + "zz", "@9 @7", kept + "zz" + Record(9)},
      {"listed twice", true, kept, "@9 @9", kept + Record(9) + Record(9)},
      {"old records kept", true, kept, "@2", kept + Record(2)},
      {"empty file", true, "", "@1", Record(1)},
      {"empty callout", true, kept, "", kept},
  };
  for (const Case& c : cases) {
    TempDirectory net;
    if (c.exists) net.Write("CONTACT.NET", c.before);
    NetworkModel model;
    model.directory = net.path;
    model.callout_table = ParseCalloutNet(c.callout);
    UpdateContactFile(&model);
    EXPECT_EQ(net.Read("CONTACT.NET"), c.after) << c.label;
  }
}

}  // namespace
