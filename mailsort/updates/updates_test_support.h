// A board for the tests of the update handlers: the network directory's
// files, the notices for user 1, the log and this run's spool packet.
#ifndef NETMAIL_MAILSORT_UPDATES_UPDATES_TEST_SUPPORT_H_
#define NETMAIL_MAILSORT_UPDATES_UPDATES_TEST_SUPPORT_H_

#include <string>
#include <vector>

#include "common/file_routines.h"
#include "common/net_message.h"
#include "common/platform_files.h"
#include "common/run_values.h"
#include "common/testing/installation.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/delivery/email_delivery.h"

class UpdatesTest : public DeliveryTest {
 protected:
  std::string Net(const std::string& name) const { return board->NetDir(0) + name; }
  std::string ReadNet(const std::string& name) const {
    return testing_support::ReadWholeFile(Net(name));
  }
  void WriteNet(const std::string& name, const std::string& bytes) const {
    testing_support::WriteWholeFile(Net(name), bytes);
  }
  bool NetExists(const std::string& name) const { return testing_support::PathExists(Net(name)); }
  // Names of the network directory's files, in byte order.
  std::vector<std::string> NetFiles() const { return PlatformFindFiles(board->NetDir(0), "*"); }

  // The log lines (without CR LF).
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const std::string text = board->LogText();
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find("\r\n", start);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // The notice texts stored for user user, in order.
  std::vector<std::string> Notices(uint16_t user = 1) const {
    std::vector<std::string> texts;
    const std::string smw = ReadData("SMW.DAT");
    for (size_t p = 0; p + kNoticeRecordSize <= smw.size(); p += kNoticeRecordSize) {
      const uint8_t* r = reinterpret_cast<const uint8_t*>(smw.data()) + p;
      if ((r[83] | (r[84] << 8)) != user) continue;
      texts.push_back(std::string(smw.c_str() + p));
    }
    return texts;
  }

  static NetMessageHeader Header(uint16_t main_type, uint16_t minor_type, uint16_t method = 0) {
    NetMessageHeader h;
    h.to_system = 1;
    h.to_user = 0;
    h.from_system = 30;
    h.from_user = 8;
    h.main_type = main_type;
    h.minor_type = minor_type;
    h.method = method;
    h.timestamp = 812345678;
    return h;
  }
};

#endif  // NETMAIL_MAILSORT_UPDATES_UPDATES_TEST_SUPPORT_H_
