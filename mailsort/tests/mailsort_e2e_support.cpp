/*
 * Helpers for end-to-end tests that write a packet into a network's LOCAL.NET, run the mailsort
 * binary in the installation's root, and read back what it left: the record file, the console
 * output, the log and the packet. The rest build the inputs and expected lines for a run that must
 * leave a message behind: KeptSubList makes the message, BlockSubLists makes SUBS.LST unwritable,
 * and KeptLines gives the log lines to expect.
 */
#include "mailsort/tests/mailsort_e2e_support.h"

#include "common/platform_files.h"

#include <filesystem>

namespace mailsort_e2e {

using testing_support::ReadWholeFile;

std::string LocalNetPath(const Installation& inst, int network) {
  return inst.NetDir(network) + "LOCAL.NET";
}

void WriteLocalNet(const Installation& inst, const std::string& bytes, int network) {
  testing_support::WriteWholeFile(LocalNetPath(inst, network), bytes);
}

std::string RecordPath(const Installation& inst) { return inst.root + "record.txt"; }

// Splits on LF alone, so CRs stay in the lines. "a\nb" gives {"a", "b"}, "a\n" gives {"a"} with no
// empty last line, and an empty file gives no lines.
std::vector<std::string> RecordedLines(const Installation& inst) {
  std::vector<std::string> lines;
  const std::string text = ReadWholeFile(RecordPath(inst));
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

ProgramResult RunMailsort(const Installation& inst, const std::vector<std::string>& env,
                          const std::vector<std::string>& extra_args) {
  std::vector<std::string> args{"!" + inst.config_path};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  // The record variable comes first, then the caller's entries in their order.
  std::vector<std::string> full_env{"NETMAIL_TEST_RECORD=" + RecordPath(inst)};
  full_env.insert(full_env.end(), env.begin(), env.end());
  return testing_support::RunBinary("mailsort", args, inst.root, full_env);
}

// A piece ending in CR is dropped and a piece ending in LF is kept with its LF. For example,
// "50%\r100%\rdone\n" gives "done\n", and a last piece with no line end is kept whole.
std::string VisibleConsole(const std::string& output) {
  std::string visible;
  size_t start = 0;
  while (start < output.size()) {
    const size_t end = output.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      visible += output.substr(start);
      break;
    }
    if (output[end] == '\n') visible += output.substr(start, end - start + 1);
    start = end + 1;
  }
  return visible;
}

// A last piece with no CR LF runs to the end of the text. Every line starting "#mailsort.exe:" is
// dropped, wherever it stands.
std::vector<std::string> LogBody(const Installation& inst) {
  std::vector<std::string> lines;
  const std::string text = inst.LogText();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.rfind("#mailsort.exe:", 0) != 0) lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

void InstallProgram(const std::string& name, const std::string& path) {
  std::filesystem::copy_file(testing_support::BinaryPath("testprogs/" + name), path,
                             std::filesystem::copy_options::overwrite_existing);
}

PacketMessage Marked(PacketMessage message) {
  message.header.main_type = 0xFFFF;
  return message;
}

std::vector<PacketMessage> LocalMessages(const Installation& inst, bool* well_formed) {
  return testing_support::ParsePacket(ReadWholeFile(LocalNetPath(inst)), well_formed);
}

PacketMessage KeptSubList(const std::string& body) {
  PacketMessage m = testing_support::MakeMessage(9, 0, body, 0, 7, 9);
  m.header.timestamp = 0;  // passes the sub list check
  return m;
}

// A directory named SUBS.LST makes writing that file fail.
void BlockSubLists(const Installation& inst) { PlatformMakeDirectory(inst.NetDir(0) + "SUBS.LST"); }

// Gives one line per kept message, then the total. For example, kept = 2 gives three lines, the
// last being "! 2 message(s) left in LOCAL.NET for the next run".
std::vector<std::string> KeptLines(int kept) {
  std::vector<std::string> lines(
      kept, "! Left type 9/0 from #9 @7 for the next run: cannot write SUBS.LST");
  lines.push_back("! " + std::to_string(kept) + " message(s) left in LOCAL.NET for the next run");
  return lines;
}

}  // namespace mailsort_e2e
