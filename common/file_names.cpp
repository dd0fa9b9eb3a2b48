/*
 * Builds each file name by appending a fixed spelling, or one printed through Format, to a
 * directory string that must already end in its separator. Nothing here checks, normalizes or
 * touches the disk. NameIn keeps one such name per KeptName and makes it again only when the
 * directory changes or no name is held yet. IsPlainNamePart and IsPlainFileName judge names read
 * from board files before they join a path; the second adds the DOS device-name test on top of the
 * first.
 */
#include "common/file_names.h"

#include "common/log_console.h"

namespace {

// Plain concatenation with no separator added, so an empty directory yields the bare name and a
// directory without its trailing separator runs straight into the name.
std::string In(const std::string& directory, const char* name) { return directory + name; }

}  // namespace

std::string SystemListName(const std::string& d) { return In(d, "BBSLIST.NET"); }
std::string ConnectionListName(const std::string& d) { return In(d, "CONNECT.NET"); }
std::string SystemListIndexName(const std::string& d) { return In(d, "bbslist.0"); }
// The part is printed in decimal without padding, so a delta part 7 + kSystemListDeltaOffset gives
// BBSLIST.519.
std::string SystemListPartName(const std::string& d, int part) {
  return d + Format("BBSLIST.%d", part);
}
std::string ConnectionListPartName(const std::string& d, int part) {
  return d + Format("CONNECT.%d", part);
}
// %02X pads to two upper-case hex digits: part 0x0B gives BBSLIST.A0B and 0xFF gives CONNECT.AFF.
// Only 0..255 keep the extension at three characters.
std::string SystemListHexPartName(const std::string& d, int part) {
  return d + Format("BBSLIST.A%02X", part);
}
std::string ConnectionListHexPartName(const std::string& d, int part) {
  return d + Format("CONNECT.A%02X", part);
}
std::string SystemListUpdateName(const std::string& d) { return In(d, "BBSLIST.UPD"); }
std::string SystemListRequestName(const std::string& d) { return In(d, "BBSLIST.REQ"); }
std::string ConnectionListUpdateName(const std::string& d) { return In(d, "CONNECT.UPD"); }
std::string ConnectionListRequestName(const std::string& d) { return In(d, "CONNECT.REQ"); }
std::string CalloutListName(const std::string& d) { return In(d, "CALLOUT.NET"); }
std::string ContactListName(const std::string& d) { return In(d, "CONTACT.NET"); }
std::string RoutingDataName(const std::string& d) { return In(d, "BBSDATA.NET"); }
std::string RoutingIndexName(const std::string& d) { return In(d, "BBSDATA.IND"); }
std::string RoutingRouteName(const std::string& d) { return In(d, "BBSDATA.ROU"); }
std::string StampedSystemListName(const std::string& d) { return In(d, "bbslist.net"); }
std::string StampedConnectionListName(const std::string& d) { return In(d, "connect.net"); }
std::string StampedCalloutListName(const std::string& d) { return In(d, "callout.net"); }

std::string NetworkSubsName(const std::string& d) { return In(d, "SUBS.XTR"); }
std::string AllowedSubsName(const std::string& d) { return In(d, "ALLOW.NET"); }
std::string PublicSubsName(const std::string& d) { return In(d, "SUBS.PUB"); }
std::string DisallowedSystemsName(const std::string& d) { return In(d, "DISALLOW.NET"); }
// type_text goes in exactly as given, with no case change or check: "2A" gives N2A.NET.
std::string SubscriberListName(const std::string& d, const std::string& type_text) {
  return d + "N" + type_text + ".NET";
}
std::string SubHostName(const std::string& d, unsigned type_number) {
  return d + Format("NN%u.NET", type_number);
}
std::string AllSubsHostName(const std::string& d) { return In(d, "NNALL.NET"); }
std::string SubIndexName(const std::string& d, const std::string& area) {
  return d + area + ".SUB";
}
std::string SubDeletionJournalName(const std::string& d, const std::string& area) {
  return d + area + ".SUB.DEL";
}
// Lower-case spelling, unlike most families here: type "12" gives sa12.net, and the refused form
// below gives sr12.net.
std::string SubAddedAttachmentName(const std::string& d, const std::string& type_text) {
  return d + "sa" + type_text + ".net";
}
std::string SubRefusedAttachmentName(const std::string& d, const std::string& type_text) {
  return d + "sr" + type_text + ".net";
}
std::string SubListName(const std::string& d) { return In(d, "SUBS.LST"); }
std::string SubListPartName(const std::string& d, int part) { return d + Format("SUBS.%d", part); }

std::string NetworkNewsName(const std::string& d) { return In(d, "VARNNEWS.NET"); }
std::string FeedbackHeaderName(const std::string& d) { return In(d, "FBACKHDR.NET"); }
std::string CategoriesName(const std::string& d) { return In(d, "CATEG.NET"); }
std::string NetworksListName(const std::string& d) { return In(d, "NETWORKS.LST"); }
std::string LinkToolDataName(const std::string& d) { return In(d, "LINKTOOL.DAT"); }
std::string NamedNetFileName(const std::string& d, const std::string& name) {
  return d + name + ".NET";
}
std::string NamedZipFileName(const std::string& d, const std::string& name) {
  return d + name + ".ZIP";
}
std::string SubsInfoName(const std::string& d) { return In(d, "SUBS.INF"); }
// The separator before the system number is a literal backslash, whatever separator the directory
// ends in: system 30 gives detail\30.RSP.
std::string SubsInfoResponseName(const std::string& d, unsigned system) {
  return d + Format("detail\\%u.RSP", system);
}
std::string SubsInfoResponseDirectoryName(const std::string& d) { return In(d, "detail"); }

std::string InboundPacketName(const std::string& d) { return In(d, "LOCAL.NET"); }
std::string DeadPacketName(const std::string& d) { return In(d, "DEAD.NET"); }
std::string HoldPacketName(const std::string& d) { return In(d, "LOCAL.HLD"); }
std::string KeptRunsName(const std::string& d) { return In(d, "LOCAL.CNT"); }
std::string FloodPacketName(const std::string& d) { return In(d, "LOCAL.FLD"); }
std::string InboundDoneFlagName(const std::string& d) { return In(d, "NETUP.XXX"); }
// %3.3d pads the instance to at least three digits with zeros: 7 gives P1-2.007 and 123 gives
// P1-2.123. Instances above 999 print more digits.
std::string SpoolPacketName(const std::string& d, int instance) {
  return d + Format("P1-2.%3.3d", instance);
}
// n is not padded: 0 gives P1-2-0.NET and 999 gives P1-2-999.NET.
std::string MailsortOutboundName(const std::string& d, int n) {
  return d + Format("P1-2-%d.NET", n);
}
std::string MeshcalcOutboundName(const std::string& d, unsigned n) {
  return d + Format("P1-3-%u.NET", n);
}

std::string PreprocessorListName(const std::string& d) { return In(d, "EPREPROC.NET"); }
std::string ExternalProgramListName(const std::string& d) { return In(d, "EPROGS.NET"); }
std::string KillListName(const std::string& d) { return In(d, "KILL.NET"); }
std::string ExternalTypeListName(const std::string& d) { return In(d, "EXT_LIST.NET"); }
std::string ExternalSpoolName(const std::string& d) { return In(d, "EXTERNAL.NET"); }
std::string ExternalProgramSpoolName(const std::string& d, unsigned index) {
  return d + Format("TEMP%u.NET", index);
}
std::string DecoderTempName(const std::string& d) { return In(d, "tempde.xxx"); }
std::string DecoderHandshakeName(const std::string& d) { return In(d, "tempde.hsk"); }

std::string ConfigurationName(const std::string& d) { return In(d, "CONFIG.DAT"); }
std::string NetworkSelectionName(const std::string& d) { return In(d, "VARN_NET.DAT"); }
std::string NetworksTableName(const std::string& d) { return In(d, "NETWORKS.DAT"); }
std::string StatusRecordName(const std::string& d) { return In(d, "STATUS.DAT"); }
std::string AnalyzerStatusRecordName(const std::string& d) { return In(d, "status.dat"); }
std::string SubBoardsName(const std::string& d) { return In(d, "SUBS.DAT"); }
std::string UserListName(const std::string& d) { return In(d, "USER.LST"); }
std::string NameIndexName(const std::string& d) { return In(d, "NAMES.LST"); }
std::string EmailIndexName(const std::string& d) { return In(d, "EMAIL.DAT"); }
std::string NoticeFileName(const std::string& d) { return In(d, "SMW.DAT"); }
// With area EMAIL this gives the same EMAIL.DAT as EmailIndexName in the same directory.
std::string BlockFileName(const std::string& d, const std::string& area) {
  return d + area + ".DAT";
}
// %x prints lower-case hex without leading zeros and no extension follows: 6699 gives 1a2b and
// 0xABCDEF01 gives abcdef01.
std::string OwnTextFileName(const std::string& d, uint32_t serial) {
  return d + Format("%x", serial);
}
std::string NetworkLogName(const std::string& d) { return In(d, "NETDAT0.LOG"); }
std::string RunLedgerName(const std::string& d) { return In(d, "netmail-runs.jsonl"); }

// make is not compared, so a KeptName used with two different makers returns the first family's
// name for the second. An empty result from make is made again at every call. The returned
// reference points into kept and keeps its text until a later call with another directory replaces
// it.
const std::string& NameIn(KeptName* kept, const std::string& directory,
                          std::string (*make)(const std::string&)) {
  if (kept->name.empty() || kept->directory != directory) {
    kept->directory = directory;
    kept->name = make(directory);
  }
  return kept->name;
}

// Any ".." substring is refused, not only a whole ".." component, so "a..b" fails; a lone "."
// fails, but dots elsewhere pass.
bool IsPlainNamePart(const std::string& part) {
  if (part.empty() || part == "." || part.find("..") != std::string::npos) return false;
  for (const char c : part) {
    // The cast keeps bytes 0x80 and above from reading as negative, so accented bytes pass while
    // 0x00..0x1F and 0x7F fail.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

bool IsPlainFileName(const std::string& name) {
  if (!IsPlainNamePart(name)) return false;
  // DOS takes a device name for the device whatever extension follows it.
  std::string base = name.substr(0, name.find('.'));
  // The upper-casing is ASCII only; other bytes are compared as they are.
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"}) {
    if (base == device) return false;
  }
  // COM and LPT count only with a single digit 1..9 after them. COM10 has a five-character base
  // and LPT0 fails the digit test, so both pass; the size check keeps base[3] in range.
  const bool numbered = base.size() == 4 && (base.compare(0, 3, "COM") == 0 ||
                                             base.compare(0, 3, "LPT") == 0);
  return !(numbered && base[3] >= '1' && base[3] <= '9');
}
