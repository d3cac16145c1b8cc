#pragma once
// What the queue manager, the submitter, the workers and the information tool say to each other:
// the mailslot names, the slice offer, the two announcements, the job description and the slice
// lock file, the derived paths and the clock they share. Texts are ANSI (the system code page).
#include <netrender/xml_line.h>

#include <win32/rpc.h>
#include <win32/types.h>

#include <string>

// ---- Mailslots (names without the "\\.\mailslot\" prefix) -----------------------------------------
inline constexpr char kNRMillSlot[] = "2E5F46D0-3478-4127-B310-D743D86F1638";        // exists while the queue manager runs
inline constexpr char kNRServerInfoSlot[] = "139FD3F5-5A46-48b7-BF8A-EE723AC7A0C2";  // NRServerInfo
inline constexpr char kNRSliceOfferSlot[] = "578FADF2-0CEA-40e7-8BFE-E0E81CB2F047";  // NRSliceOffer
inline constexpr char kNRPresenceSlot[] = "D3FB2CAE-73A0-4225-B406-F5BEC3DFF1D9";    // exists while a worker runs
inline constexpr char kNRNodeInfoSlot[] = "E714E89D-F664-441c-94CE-883696E11D80";    // NRNodeInfo

// ---- Slice offer ------------------------------------------------------------------------------------
struct NRSliceOffer {
  std::string fullSdfPath;        // nr_fullsdfpath: the job's scene package
  std::string queuePath;          // nr_queuepath
  std::string fullSlicePath;      // nr_fullslicepath: where the slice image goes
  std::string currentSliceIndex;  // nr_currentsliceindex, kept as text
  int timestamp = 0;              // nr_timestamp: the manager's seconds since its midnight
  int startOfSlice = 0;           // nr_startofslice: first row
  int endOfSlice = 0;             // nr_endofslice: last row, inclusive
};

// The offer as one XML line (without the NUL that the message carries).
std::string NRWriteSliceOffer(const NRSliceOffer& offer);
// Reads an offer with all seven attributes (numbers as decimal integers); false when the text does not
// parse or lacks one. The reader is the caller's so that it decides how duplicates are reported.
bool NRReadSliceOffer(CNRXMLLine& reader, const char* text, NRSliceOffer& offer);
// Whether the package, its job description and the slice path lie inside the queue folder: absolute,
// below nr_queuepath (without regard to case, either separator), without a ".." part. An offer names
// files that the worker opens, creates and deletes, so no other path is taken from the network.
bool NRSliceOfferPathsSafe(const NRSliceOffer& offer);

// ---- Manager announcement ---------------------------------------------------------------------------
struct NRServerInfo {
  std::string queuePath;
  bool hasInfo = false;  // the second text was present and held a TheMillInfo element
  std::string computerName, userName, ip;
  bool hasComputerName = false, hasUserName = false, hasIp = false;  // which attributes the element had
};
// The message bytes: the queue folder and its NUL, then the info document and its NUL.
std::string NRBuildServerInfo(const NRServerInfo& info);
// False when the message is empty. A message without a NUL is all queue path, without information.
bool NRParseServerInfo(const char* bytes, size_t size, NRServerInfo& info);

// ---- Worker announcement ----------------------------------------------------------------------------
struct NRNodeInfo {
  bool hasUserName = false;
  std::string userName;
  std::string computerName = "unknown";
  std::string ip = "0.0.0.0";
  bool hasIp = false;  // set by the reader: the element had the attribute
};
// The XML document text (root "xml", one element "SRXInfo"); the message adds its terminating NUL.
std::string NRBuildNodeInfo(const NRNodeInfo& info);
// Reads the text up to the first NUL; false when it is no document with an SRXInfo element.
bool NRParseNodeInfo(const char* bytes, size_t size, NRNodeInfo& info);

// ---- Derived paths ----------------------------------------------------------------------------------
// nr_fullslicepath up to its last '.'; false when there is no '.' or the base would be empty.
bool NRSliceBase(const std::string& fullSlicePath, std::string& base);
// nr_fullsdfpath up to its last '.' plus ".info"; false without a '.'.
bool NRJobFilePath(const std::string& fullSdfPath, std::string& jobFile);

// ---- UTF-16 line files (job description, lock file) ---------------------------------------------------
// The bytes of a one-line file: FF FE, the line in UTF-16 LE, CR LF.
std::string NRLineFileBytes(const std::string& line);
// The first line of a UTF-16 LE file with the mark FF FE, in ANSI, without its line end; false when
// the bytes do not start with the mark or hold no text.
bool NRFirstLineOfBytes(const char* bytes, size_t size, std::string& line);
// Opens path (Windows form) for reading without sharing, retrying a refused open, and reads its first
// line as above; false when it is missing, unreadable or too large for a description (1 MiB).
bool NRReadFirstLine(const char* path, std::string& line);

// ---- Job description ------------------------------------------------------------------------------
struct NRJobInfo {
  std::string pluginId;          // nr_pluginid
  std::string jobName;           // nr_job_name
  std::string jobOwner;          // nr_job_owner
  std::string slicesToRender;    // nr_job_slicestorender (added by the manager)
  std::string slicesRendered;    // nr_job_slicesrendered (added by the manager)
};
// Takes the five attributes the worker needs; false when one is missing.
bool NRReadJobInfo(CNRXMLLine& reader, const char* line, NRJobInfo& info);

// ---- Slice lock file --------------------------------------------------------------------------------
struct NRSliceLock {
  std::string computerName;  // nr_lock_computername
  std::string ipAddress;     // nr_lock_ipaddress
  int timestamp = 0;         // nr_lock_timestamp, on the manager's clock
};
std::string NRWriteSliceLock(const NRSliceLock& lock);
bool NRReadSliceLock(CNRXMLLine& reader, const char* line, NRSliceLock& lock);

// ---- Clock ------------------------------------------------------------------------------------------
// Seconds since local midnight of a local time, and of now.
int NRSecondsSinceMidnight(const SYSTEMTIME& localTime);
int NRSecondsSinceMidnightNow();

// ---- Numbers ------------------------------------------------------------------------------------------
// A whole decimal integer (optional sign, at least one digit, nothing else, within int); false otherwise.
bool NRParseInt(const std::string& text, int& value);

// ---- Ids ------------------------------------------------------------------------------------------------
// A GUID written as 36 characters with hyphens after the 8th, 12th, 16th and 20th hexadecimal digit
// (either case, no braces); false for any other text.
bool NRParseGuid(const std::string& text, GUID& id);
