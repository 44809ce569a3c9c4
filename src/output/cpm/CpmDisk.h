// Files inside a virtual CP/M drive: one host file holding one or more CP/M
// 2.2 disks one after the other, each with reserved tracks, a directory and
// allocation blocks. OUTPUT_CPM writes a program into it after a run and
// IMPORT_CPM reads a file back during assembly. The drive file is only ever
// updated in place (directory sectors and allocation blocks); it is created,
// formatted, only when the source asks for that with Tevo_cpm_create.
//
// The disk layout is pure arithmetic on the settings (TCpmGeometry); the
// directory is handled as a byte image of its 32-byte entries, so the same
// code serves writing, reading and the tests.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace tevo {

class IDriverSymbols;
class TMessages;
class TSourceFiles;

// The integer settings, with their defaults: the one place these live.
struct TCpmSettings {
  int32_t SecPerTrack = 128;   // 128-byte sectors per track
  int32_t SecPerBlock = 32;    // sectors per allocation block
  int32_t BlocksPerDisk = 2048;
  int32_t DirCnt = 512;        // directory entries per disk
  int32_t ResTracks0 = 1;      // reserved tracks on disk A
  int32_t ResTracksX = 0;      // reserved tracks on every other disk
  int32_t DiskCnt = 8;         // disks in the drive file
  int32_t User = 0;            // CP/M user number
};

// The symbols the settings are read from, in field order (User last).
struct TCpmSettingSymbol {
  const char* Name;
  int32_t TCpmSettings::*Field;
};
constexpr int kCpmSettingCount = 8;
extern const TCpmSettingSymbol kCpmSettingSymbols[kCpmSettingCount];

// Symbol names of the drive file and of the creation setting.
inline constexpr const char* kCpmDrivesSymbol = "Tevo_cpm_drives";
inline constexpr const char* kCpmCreateSymbol = "Tevo_cpm_create";

// The standard-error lines of the CP/M module.
inline constexpr const char* kCpmNoDriveLine = "Can't write a CP/M file without a virtual CP/M drive file";
inline constexpr const char* kCpmBadSettingsLine = "These CP/M settings are incorrect or not supported, sorry";
inline constexpr const char* kCpmInvalidSettingsLine = "The CP/M settings seem to be invalid";
inline constexpr const char* kCpmIllegalDiskLine = "Illegal CP/M disk";

// Byte offsets and sizes of one disk of the drive.
struct TCpmGeometry {
  int64_t BlockSize = 0;    // bytes per allocation block
  int64_t DiskStart = 0;    // first byte of the disk in the drive file
  int64_t DirStart = 0;     // first byte of the directory, which is allocation block 0
  int32_t DirEntries = 0;
  int32_t DirBlocks = 0;    // blocks the directory occupies (rounded up)
  int32_t UsableBlocks = 0; // allocation blocks 0 .. UsableBlocks-1
  bool bLarge = false;      // more than 256 blocks: 16-bit block numbers, 8 to an entry (else 8-bit, 16)
  int64_t EntryBytes = 0;   // file bytes one directory entry covers

  int64_t BlockOffset(int32_t n) const { return DirStart + int64_t{n} * BlockSize; }
  int32_t BlocksPerEntry() const { return bLarge ? 8 : 16; }
};

// True when the settings describe a disk this module can handle: the ranges
// of the settings themselves, and a layout in which every disk has room for
// its directory and at least one data block, no block extends past its disk,
// and every block number fits its entry's form.
bool CpmSettingsValid(const TCpmSettings& s);

// The layout of disk d (0 for A); the settings must be valid.
TCpmGeometry CpmGeometry(const TCpmSettings& s, int32_t d);

// A parsed CP/M file name: the disk and the space-padded name and type.
struct TCpmName {
  int32_t Disk = 0;
  char NameType[11] = {};
};

enum TCpmNameResult { cnOk, cnBadName, cnBadDisk };

// Parses "D:NAME.TYP" (drive letter in either case, up to 8 name and 3 type
// characters, letters keeping their case); cnBadDisk when the drive letter
// is not below diskCount.
TCpmNameResult ParseCpmFileName(const std::string& text, int32_t diskCount, TCpmName& name);

// True when a 32-byte directory entry is a copy of the name for the user.
bool CpmEntryMatches(const uint8_t* entry, const TCpmName& name, int32_t user);

// What the drive uses of the run, each named.
struct TCpmDisksEnv {
  TMessages& Msg;                                  // the failure lines on standard error
  const TSourceFiles& Files;                       // where the drive file's name is placed
  const std::unique_ptr<IDriverSymbols>& Symbols;  // the settings' symbols, as the driver has them installed
  const std::string& WorkDir;                      // what relative names are resolved against
};

// The settings and the disk logic. Owned by the context: the pass driver
// hands it the settings after a run, the CP/M writer and IMPORT_CPM use it.
class TCpmDisks {
 public:
  explicit TCpmDisks(const TCpmDisksEnv& env) : env_(env) {}

  // After a run: on success the drive file name (resolved like an output
  // name), the seven disk settings and the creation setting are read from
  // their symbols; otherwise no drive is set, so a failed run never writes
  // into a disk with the settings of an earlier run.
  void AfterRun(bool success);

  const std::string& Drives() const { return drives_; }
  const TCpmSettings& Settings() const { return settings_; }
  bool CreateDrive() const { return bCreate_; }

  // Writes one file into the drive with the settings read after the run:
  // removes the old copies of the name, allocates blocks and directory
  // entries for the bytes and writes them. A bytes string shorter than
  // length (a range too large to gather) writes nothing. Failures print
  // their line on standard error and count as no error; a host I/O failure
  // throws THostIoError.
  void WriteCpmFile(const std::string& cpmName, uint32_t user, uint32_t length, const std::string& bytes);

  // IMPORT_CPM: reads a named file from the drive with the settings as they
  // are now (Tevo_cpm_drives and the eight integer settings, user included,
  // looked up when called). On success bytes holds exactly the file and the
  // result is true; false when there is no drive file, the settings or the
  // name are invalid, or no copy of the file holds a byte. The failure lines
  // go to standard error when bReport is set.
  bool ReadCpmFile(const std::string& cpmName, std::string& bytes, bool bReport = true);

 private:
  TCpmDisksEnv env_;
  std::string drives_;
  TCpmSettings settings_;
  bool bCreate_ = false;
};

}  // namespace tevo
