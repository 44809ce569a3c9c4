// Reading and writing files in the drive file. Each directory or block
// transfer opens the file, does its one transfer and closes it. Parts of a
// disk that lie past the end of the drive file read as $E5, what a freshly
// formatted disk holds, so a short drive file behaves as an empty disk and
// grows as blocks are written.
#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/Hooks.h"
#include "driver/Messages.h"
#include "driver/Sources.h"
#include "output/cpm/CpmDisk.h"
#include "output/Formats.h"
#include "output/OutputDirectives.h"
#include "output/OutputOperands.h"
#include "output/plain/PlainFormats.h"
#include "output/WriterEnv.h"
#include "output/OutputFiles.h"
#include "platform/BinaryFile.h"
#include "platform/Paths.h"

namespace tevo {

namespace {

constexpr uint8_t kFree = 0xE5;
constexpr int kEntrySize = 32;
constexpr int64_t kLogicalExtent = 16384;

void ForEachBlockNumber(const TCpmGeometry& g, const uint8_t* entry, const auto& visit) {
  for (int i = 0; i < g.BlocksPerEntry(); ++i) {
    const int32_t n = g.bLarge ? entry[16 + 2 * i] | entry[17 + 2 * i] << 8 : entry[16 + i];
    visit(n);
  }
}

// The directory of one disk: its entries as one byte image, and the drive it is in.
class TCpmDirectory {
 public:
  TCpmDirectory(const std::string& path, const TCpmGeometry& g) : path_(path), g_(g) {}

  // Reads the directory; false (with the reason) when the drive cannot be read.
  bool Read(std::string& reason) {
    return ReadPadded(g_.DirStart, static_cast<size_t>(g_.DirEntries) * kEntrySize, bytes_, reason);
  }
  void Write() const { WriteAt(g_.DirStart, bytes_); }

  int32_t Count() const { return g_.DirEntries; }
  uint8_t* Entry(int32_t i) { return reinterpret_cast<uint8_t*>(bytes_.data()) + i * kEntrySize; }

  // Reads a whole block (padded as above); false when the drive cannot be read.
  bool ReadBlock(int32_t n, std::string& block, std::string& reason) const {
    return ReadPadded(g_.BlockOffset(n), static_cast<size_t>(g_.BlockSize), block, reason);
  }
  void WriteBlock(int32_t n, const std::string& block) const { WriteAt(g_.BlockOffset(n), block); }

 private:
  bool ReadPadded(int64_t offset, size_t size, std::string& out, std::string& reason) const {
    if (!platform::ReadFileAt(path_, static_cast<uint64_t>(offset), size, out, reason)) return false;
    out.resize(size, static_cast<char>(kFree));
    return true;
  }
  void WriteAt(int64_t offset, const std::string& bytes) const {
    std::string reason;
    if (!platform::WriteFileAt(path_, static_cast<uint64_t>(offset), bytes, reason))
      throw THostIoError(path_, reason);
  }

  std::string path_;
  TCpmGeometry g_;
  std::string bytes_;
};

// One flag per usable block: the directory's own blocks and every block that
// an entry of a user (byte 0 below 32) names are taken.
class TAllocationMap {
 public:
  TAllocationMap(const TCpmGeometry& g, TCpmDirectory& dir) : used_(static_cast<size_t>(g.UsableBlocks), false) {
    for (int32_t n = 0; n < g.DirBlocks; ++n) used_[static_cast<size_t>(n)] = true;
    for (int32_t i = 0; i < dir.Count(); ++i) {
      const uint8_t* e = dir.Entry(i);
      if (e[0] >= 32) continue;
      ForEachBlockNumber(g, e, [this](int32_t n) {
        if (n < static_cast<int32_t>(used_.size())) used_[static_cast<size_t>(n)] = true;
      });
    }
  }
  // The lowest free block, now taken; -1 when the disk is full.
  int32_t Take() {
    for (; next_ < used_.size(); ++next_) {
      if (!used_[next_]) {
        used_[next_] = true;
        return static_cast<int32_t>(next_);
      }
    }
    return -1;
  }

 private:
  std::vector<bool> used_;
  size_t next_ = 0;
};

void FreeEntry(uint8_t* e) {
  e[0] = kFree;
  std::memset(e + 1, ' ', 11);
  std::memset(e + 12, 0, 20);
}

void FillEntry(uint8_t* e, const TCpmName& name, uint32_t user, int64_t bytes, int32_t extentCounter) {
  e[0] = static_cast<uint8_t>(user);
  std::memcpy(e + 1, name.NameType, 11);
  const int32_t extent = extentCounter + static_cast<int32_t>((bytes - 1) / kLogicalExtent);
  e[12] = static_cast<uint8_t>(extent & 0x1F);
  e[13] = static_cast<uint8_t>(bytes & 127);
  e[14] = static_cast<uint8_t>((extent >> 5) & 0x3F);
  int64_t records = (bytes + 127) / 128;
  while (records > 128) records -= 128;
  e[15] = static_cast<uint8_t>(records);
}

// The size a matching entry gives the file, from the bytes read up to and including its blocks.
int64_t SizeAfterEntry(int64_t read, const uint8_t* e) {
  int64_t size = ((read - 1) & ~(kLogicalExtent - 1)) + int64_t{e[15]} * 128;
  size = ((size - 1) & ~int64_t{127}) + (e[13] == 0 ? 128 : e[13]);
  return size;
}

}  // namespace

void TCpmDisks::AfterRun(bool success) {
  drives_.clear();
  settings_ = TCpmSettings{};
  bCreate_ = false;
  if (!success) return;
  IDriverSymbols& syms = *env_.Symbols;
  std::string drives;
  // A name with a NUL byte would reach the host cut short: no drive then.
  if (syms.FindString(kCpmDrivesSymbol, drives) && drives.find('\0') == std::string::npos)
    drives_ = env_.Files.ResolveDataFileName(drives);
  const TCpmSettings defaults;
  for (int i = 0; i < kCpmSettingCount - 1; ++i) {  // the user comes with each entry
    const auto field = kCpmSettingSymbols[i].Field;
    settings_.*field = syms.ValueOrDefault(kCpmSettingSymbols[i].Name, defaults.*field);
  }
  bCreate_ = syms.ValueOrDefault(kCpmCreateSymbol, 0) != 0;
}

void TCpmDisks::WriteCpmFile(const std::string& cpmName, uint32_t user, uint32_t length, const std::string& bytes) {
  const std::string path = OutputPath(env_.WorkDir, drives_);
  TCpmSettings s = settings_;
  s.User = static_cast<int32_t>(user);
  const bool valid = CpmSettingsValid(s) && user <= 15;
  if (!platform::FileExists(path)) {
    if (drives_.empty() || !bCreate_) {
      env_.Msg.WriteErr(kCpmNoDriveLine);
      return;
    }
    if (valid) {
      // A new, formatted drive: every directory free, the rest left to read as zero.
      ForceOutputFolder(env_.WorkDir, drives_);
      std::string reason;
      const int64_t disks = std::clamp(s.DiskCnt, 1, 26);
      if (!platform::CreateSizedFile(path, static_cast<uint64_t>(disks * s.BlocksPerDisk * CpmGeometry(s, 0).BlockSize), reason))
        throw THostIoError(drives_, reason);
      for (int32_t d = 0; d < disks; ++d) {
        const TCpmGeometry g = CpmGeometry(s, d);
        if (!platform::WriteFileAt(path, static_cast<uint64_t>(g.DirStart),
                                   std::string(static_cast<size_t>(g.DirBlocks * g.BlockSize), static_cast<char>(kFree)), reason))
          throw THostIoError(drives_, reason);
      }
    }
  }
  if (!valid) {
    env_.Msg.WriteErr(kCpmBadSettingsLine);
    env_.Msg.WriteErr(kCpmInvalidSettingsLine);
    return;
  }
  TCpmName name;
  const TCpmNameResult parsed = ParseCpmFileName(cpmName, s.DiskCnt, name);
  if (parsed != cnOk) {
    if (parsed == cnBadDisk) env_.Msg.WriteErr(kCpmIllegalDiskLine);
    env_.Msg.WriteErr("Error in CP/M filename: \"" + cpmName + "\"");
    return;
  }
  const std::string failed = "CP/M write file: \"" + cpmName + "\" - failed";
  if (bytes.size() < length) {  // the range was too large to be gathered
    env_.Msg.WriteErr(failed);
    return;
  }

  const TCpmGeometry g = CpmGeometry(s, name.Disk);
  TCpmDirectory dir(path, g);
  std::string reason;
  if (!dir.Read(reason)) throw THostIoError(drives_, reason);

  bool deleted = false;
  for (int32_t i = 0; i < dir.Count(); ++i) {
    if (CpmEntryMatches(dir.Entry(i), name, s.User)) {
      FreeEntry(dir.Entry(i));
      deleted = true;
    }
  }
  if (deleted) dir.Write();

  TAllocationMap map(g, dir);
  int32_t extentCounter = 0;
  int64_t done = 0;
  int32_t nextEntry = 0;
  while (done < length) {
    while (nextEntry < dir.Count() && dir.Entry(nextEntry)[0] != kFree) ++nextEntry;
    if (nextEntry == dir.Count()) {
      env_.Msg.WriteErr(failed);
      return;
    }
    uint8_t* e = dir.Entry(nextEntry);
    std::memset(e + 16, 0, 16);
    const int64_t inEntry = std::min<int64_t>(length - done, g.EntryBytes);
    int slot = 0;
    for (int64_t at = 0; at < inEntry; at += g.BlockSize, ++slot) {
      const int32_t n = map.Take();
      if (n < 0) {
        env_.Msg.WriteErr(failed);
        return;
      }
      std::string block(static_cast<size_t>(g.BlockSize), '\xFF');
      block.replace(0, static_cast<size_t>(std::min(g.BlockSize, inEntry - at)),
                    bytes, static_cast<size_t>(done + at), static_cast<size_t>(std::min(g.BlockSize, inEntry - at)));
      dir.WriteBlock(n, block);
      if (g.bLarge) {
        e[16 + 2 * slot] = static_cast<uint8_t>(n);
        e[17 + 2 * slot] = static_cast<uint8_t>(n >> 8);
      } else {
        e[16 + slot] = static_cast<uint8_t>(n);
      }
    }
    FillEntry(e, name, user, inEntry, extentCounter);
    extentCounter += static_cast<int32_t>(inEntry / kLogicalExtent);
    done += inEntry;
  }
  dir.Write();
}

bool TCpmDisks::ReadCpmFile(const std::string& cpmName, std::string& bytes, bool bReport) {
  bytes.clear();
  auto report = [&](const std::string& line) {
    if (bReport) env_.Msg.WriteErr(line);
  };
  IDriverSymbols& syms = *env_.Symbols;
  std::string drives;
  const std::string path = syms.FindString(kCpmDrivesSymbol, drives)
                               ? OutputPath(env_.WorkDir, env_.Files.ResolveDataFileName(drives))
                               : std::string();
  if (!platform::FileExists(path)) {
    report(kCpmNoDriveLine);
    return false;
  }
  TCpmSettings s;
  for (const auto& sym : kCpmSettingSymbols) s.*sym.Field = syms.ValueOrDefault(sym.Name, s.*sym.Field);
  if (!CpmSettingsValid(s)) {
    report(kCpmBadSettingsLine);
    report(kCpmInvalidSettingsLine);
    return false;
  }
  TCpmName name;
  const TCpmNameResult parsed = ParseCpmFileName(cpmName, s.DiskCnt, name);
  if (parsed != cnOk) {
    if (parsed == cnBadDisk) report(kCpmIllegalDiskLine);
    report("Error in CP/M filename: \"" + cpmName + "\"");
    return false;
  }
  const TCpmGeometry g = CpmGeometry(s, name.Disk);
  TCpmDirectory dir(path, g);
  std::string reason;
  if (!dir.Read(reason)) return false;
  int64_t size = 0;
  std::string block;
  for (int32_t i = 0; i < dir.Count(); ++i) {
    const uint8_t* e = dir.Entry(i);
    if (!CpmEntryMatches(e, name, s.User)) continue;
    bool ok = true;
    ForEachBlockNumber(g, e, [&](int32_t n) {
      if (n == 0 || n >= g.UsableBlocks || !ok) return;
      if (!dir.ReadBlock(n, block, reason)) ok = false;
      else bytes += block;
    });
    if (!ok) {
      bytes.clear();
      return false;
    }
    size = SizeAfterEntry(static_cast<int64_t>(bytes.size()), e);
  }
  // A damaged directory can claim more than its blocks hold, or less than nothing.
  size = std::clamp<int64_t>(size, 0, static_cast<int64_t>(bytes.size()));
  bytes.resize(static_cast<size_t>(size));
  return size > 0;
}

namespace {

// OUTPUT_CPM name, start, length; the user number is Tevo_cpm_user's value.
void ReadCpm(TOutputOperands& in, TFileKind) {
  std::string name;
  int32_t start = 0, length = 0;
  if (!in.Range(name, start, length)) return;
  in.Directives().OutputCpm(name, start, length);
}

}  // namespace

void RegisterCpmFormat(TFormatRegistry& r) {
  const TWriterEnv* env = &r.Env();
  r.Keyword(tOUTPUT_CPM, ftCPM, ReadCpm);
  // A range too large to gather is handed on without bytes: the drive writes nothing.
  r.Writer(ftCPM, [env](const TFILE_Def& e) {
    const std::string bytes = e.Length > kPlainBufferSize ? std::string() : PlainRangeBytes(*env, e);
    env->CpmDrive().WriteFile(e.FileName, e.Param1, e.Length, bytes);
  });
}

}  // namespace tevo
