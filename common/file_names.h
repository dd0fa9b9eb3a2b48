// Every file name the two programs build, one function per family, so that
// the program that writes a file and the program that reads it always agree
// on its spelling. Each function returns directory + name; the directory
// already ends in '/' (pass "" for the bare name). Names are matched
// ignoring case when opened, but a created file gets exactly the spelling
// given here, so the spellings are kept as each program has always used them.
#ifndef NETMAIL_COMMON_FILE_NAMES_H_
#define NETMAIL_COMMON_FILE_NAMES_H_

#include <cstdint>
#include <string>

// --- System list and connection list of a network ---------------------------
// The whole lists: "BBSLIST.NET" and "CONNECT.NET".
std::string SystemListName(const std::string& directory);
std::string ConnectionListName(const std::string& directory);
// The index of system list parts: "bbslist.0".
std::string SystemListIndexName(const std::string& directory);
// A part (or a part's delta, part + 512) under its decimal name: "BBSLIST.%d",
// "CONNECT.%d".
std::string SystemListPartName(const std::string& directory, int part);
std::string ConnectionListPartName(const std::string& directory, int part);
// A part 0..255 under its hexadecimal name: "BBSLIST.A%02X", "CONNECT.A%02X".
std::string SystemListHexPartName(const std::string& directory, int part);
std::string ConnectionListHexPartName(const std::string& directory, int part);
// Offset of a system list part's delta file from the part itself.
inline constexpr int kSystemListDeltaOffset = 512;
// Update and request files for the network editor tool: "BBSLIST.UPD",
// "BBSLIST.REQ", "CONNECT.UPD", "CONNECT.REQ".
std::string SystemListUpdateName(const std::string& directory);
std::string SystemListRequestName(const std::string& directory);
std::string ConnectionListUpdateName(const std::string& directory);
std::string ConnectionListRequestName(const std::string& directory);
// The systems this one calls: "CALLOUT.NET".
std::string CalloutListName(const std::string& directory);
// Contact times written by the analysis: "CONTACT.NET".
std::string ContactListName(const std::string& directory);
// The routing database: "BBSDATA.NET", "BBSDATA.IND", "BBSDATA.ROU".
std::string RoutingDataName(const std::string& directory);
std::string RoutingIndexName(const std::string& directory);
std::string RoutingRouteName(const std::string& directory);
// The three list files the analysis stamps with the database's time, in the
// lower-case spelling it creates them under when missing: "bbslist.net",
// "connect.net", "callout.net".
std::string StampedSystemListName(const std::string& directory);
std::string StampedConnectionListName(const std::string& directory);
std::string StampedCalloutListName(const std::string& directory);

// --- Network subs -------------------------------------------------------------
// Networked subs of the BBS (data directory): "SUBS.XTR".
std::string NetworkSubsName(const std::string& directory);
// Sub types handled automatically, listed publicly, systems never handled
// automatically: "ALLOW.NET", "SUBS.PUB", "DISALLOW.NET".
std::string AllowedSubsName(const std::string& directory);
std::string PublicSubsName(const std::string& directory);
std::string DisallowedSystemsName(const std::string& directory);
// Subscriber list of a sub type given as text: "N%s.NET".
std::string SubscriberListName(const std::string& directory, const std::string& type_text);
// Host of a numbered sub type: "NN%u.NET"; host of every sub: "NNALL.NET".
std::string SubHostName(const std::string& directory, unsigned type_number);
std::string AllSubsHostName(const std::string& directory);
// Attachments of subscription answers: "sa%s.net" (added), "sr%s.net"
// (refused).
std::string SubAddedAttachmentName(const std::string& directory, const std::string& type_text);
std::string SubRefusedAttachmentName(const std::string& directory, const std::string& type_text);
// The index of a sub's posts in the data directory: "%s.SUB" with the sub's
// area name.
std::string SubIndexName(const std::string& directory, const std::string& area);
// The copy of the posts that a deletion from a sub's index moves, kept while
// they move: "%s.SUB.DEL" with the sub's area name.
std::string SubDeletionJournalName(const std::string& directory, const std::string& area);
// The network's sub list "SUBS.LST" and its numbered parts "SUBS.%d".
std::string SubListName(const std::string& directory);
std::string SubListPartName(const std::string& directory, int part);

// --- Control files received from the network -------------------------------
// "VARNNEWS.NET", "FBACKHDR.NET", "CATEG.NET", "NETWORKS.LST", "LINKTOOL.DAT".
std::string NetworkNewsName(const std::string& directory);
std::string FeedbackHeaderName(const std::string& directory);
std::string CategoriesName(const std::string& directory);
std::string NetworksListName(const std::string& directory);
std::string LinkToolDataName(const std::string& directory);
// A file received by name: "%s.NET" or, packed, "%s.ZIP" (name without
// extension).
std::string NamedNetFileName(const std::string& directory, const std::string& name);
std::string NamedZipFileName(const std::string& directory, const std::string& name);
// Answers to subs information requests: all of them "SUBS.INF", those of one
// system "detail\%u.RSP".
std::string SubsInfoName(const std::string& directory);
std::string SubsInfoResponseName(const std::string& directory, unsigned system);
// The directory of the per-system answers: "detail".
std::string SubsInfoResponseDirectoryName(const std::string& directory);

// --- Packets -----------------------------------------------------------------
// The inbound packet: "LOCAL.NET"; packets set aside: "DEAD.NET".
std::string InboundPacketName(const std::string& directory);
std::string DeadPacketName(const std::string& directory);
// Messages set aside after staying unmarked run after run: "LOCAL.HLD"; the
// count of runs that left messages unmarked: "LOCAL.CNT".
std::string HoldPacketName(const std::string& directory);
std::string KeptRunsName(const std::string& directory);
// E-mails refused by the too-much-mail rule, kept whole: "LOCAL.FLD".
std::string FloodPacketName(const std::string& directory);
// The flag file that mailsort deletes once it is done with the inbound
// packet, whether or not there was one: "NETUP.XXX".
std::string InboundDoneFlagName(const std::string& directory);
// mailsort's spool packet of an instance: "P1-2.%3.3d".
std::string SpoolPacketName(const std::string& directory, int instance);
// Finished outbound packets, n = 0..999: mailsort "P1-2-%d.NET", meshcalc
// "P1-3-%u.NET".
std::string MailsortOutboundName(const std::string& directory, int n);
std::string MeshcalcOutboundName(const std::string& directory, unsigned n);

// --- External programs and decoders ----------------------------------------
// Tables: pre-processors "EPREPROC.NET", external programs "EPROGS.NET",
// senders whose mail is dropped "KILL.NET", accepted external types
// "EXT_LIST.NET".
std::string PreprocessorListName(const std::string& directory);
std::string ExternalProgramListName(const std::string& directory);
std::string KillListName(const std::string& directory);
std::string ExternalTypeListName(const std::string& directory);
// Spool of external-type messages: "EXTERNAL.NET"; spool of external
// program i: "TEMP%u.NET".
std::string ExternalSpoolName(const std::string& directory);
std::string ExternalProgramSpoolName(const std::string& directory, unsigned index);
// The decoder's work file "tempde.xxx" and its handshake file "tempde.hsk".
std::string DecoderTempName(const std::string& directory);
std::string DecoderHandshakeName(const std::string& directory);

// --- Configuration --------------------------------------------------------
// "CONFIG.DAT" (the BBS's configuration, found by argument) and the
// network selection "VARN_NET.DAT" (current directory).
std::string ConfigurationName(const std::string& directory);
std::string NetworkSelectionName(const std::string& directory);

// --- Files of the BBS (data directory) and the log ------------------------
// "NETWORKS.DAT", "STATUS.DAT" (meshcalc spells it "status.dat", also in its
// NOT FOUND line), "SUBS.DAT", "USER.LST", "NAMES.LST", "EMAIL.DAT",
// "SMW.DAT".
std::string NetworksTableName(const std::string& directory);
std::string StatusRecordName(const std::string& directory);
std::string AnalyzerStatusRecordName(const std::string& directory);
std::string SubBoardsName(const std::string& directory);
std::string UserListName(const std::string& directory);
std::string NameIndexName(const std::string& directory);
std::string EmailIndexName(const std::string& directory);
std::string NoticeFileName(const std::string& directory);
// A message area's block file in the text directory: "%s.DAT".
std::string BlockFileName(const std::string& directory, const std::string& area);
// A text stored in a file of its own, named by its serial in lower-case
// hexadecimal without leading zeros or extension ("%x": 6699 gives "1a2b");
// directory is the text directory or an area's subdirectory of it.
std::string OwnTextFileName(const std::string& directory, uint32_t serial);
// The log: "NETDAT0.LOG"; the run ledger beside it: "netmail-runs.jsonl".
std::string NetworkLogName(const std::string& directory);
std::string RunLedgerName(const std::string& directory);

// A name made from a directory by make, kept for the next call with the
// same directory: names asked for at every message are not made every time.
struct KeptName {
  std::string directory;
  std::string name;
};
const std::string& NameIn(KeptName* kept, const std::string& directory,
                          std::string (*make)(const std::string&));

// --- Names read from board files ----------------------------------------------
// A name taken from a board file (a sub's area name in SUBS.DAT, a sub type
// in SUBS.XTR) becomes part of a path. One that could name a file elsewhere
// names no file at all.
//
// True when part may stand inside a file name: not empty, not "." and
// without "..", a directory separator ('/' or '\'), a drive colon or a
// control byte.
bool IsPlainNamePart(const std::string& part);
// True when name may stand as a file name of its own (with an extension
// added or not): a plain name part that is not a DOS device name (CON, PRN,
// AUX, NUL, CLOCK$, COM1 to COM9, LPT1 to LPT9, in any letter case and with
// any extension).
bool IsPlainFileName(const std::string& name);

#endif  // NETMAIL_COMMON_FILE_NAMES_H_
