// The pure parts of the CP/M module: the settings' symbols, their check, the
// layout of a disk, the file-name parser and the directory-entry match.
#include "output/cpm/CpmDisk.h"

#include <cstring>

namespace tevo {

const TCpmSettingSymbol kCpmSettingSymbols[kCpmSettingCount] = {
    {"Tevo_cpm_sec_per_track", &TCpmSettings::SecPerTrack},
    {"Tevo_cpm_sec_per_block", &TCpmSettings::SecPerBlock},
    {"Tevo_cpm_blocks_per_disk", &TCpmSettings::BlocksPerDisk},
    {"Tevo_cpm_dir_cnt", &TCpmSettings::DirCnt},
    {"Tevo_cpm_res_tracks_0", &TCpmSettings::ResTracks0},
    {"Tevo_cpm_res_tracks_x", &TCpmSettings::ResTracksX},
    {"Tevo_cpm_disk_cnt", &TCpmSettings::DiskCnt},
    {"Tevo_cpm_user", &TCpmSettings::User},
};

namespace {

constexpr int64_t kSectorSize = 128;

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Blocks taken by reserved tracks, rounded up so that the last data block
// never reaches into the next disk.
int64_t ReservedBlocks(const TCpmSettings& s, int32_t resTracks) {
  return CeilDiv(int64_t{resTracks} * s.SecPerTrack, s.SecPerBlock);
}

// Rounded up so that a directory that does not fill its last block still owns it.
int64_t DirectoryBlocks(const TCpmSettings& s) {
  return CeilDiv(int64_t{s.DirCnt} * 32, int64_t{s.SecPerBlock} * kSectorSize);
}

// CP/M stores block numbers in one byte while the highest block number
// fits in one, that is up to 256 blocks (0 to 255), and in two bytes beyond.
bool WordBlockNumbers(int64_t usableBlocks) { return usableBlocks > 256; }

bool LayoutValid(const TCpmSettings& s, int32_t resTracks) {
  if (resTracks < 0) return false;
  const int64_t usable = s.BlocksPerDisk - ReservedBlocks(s, resTracks);
  if (usable <= DirectoryBlocks(s) || usable > 65536) return false;
  // CP/M has no 16-bit block numbers for 1K blocks: an entry would cover
  // less than one logical extent.
  return !(WordBlockNumbers(usable) && s.SecPerBlock == 8);
}

bool IsNameChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c > 32 && std::strchr("*,.:;<=>?[]", c) == nullptr;
}

}  // namespace

bool CpmSettingsValid(const TCpmSettings& s) {
  switch (s.SecPerBlock) {
    case 8: case 16: case 32: case 64: case 128: break;
    default: return false;
  }
  if (s.User < 0 || s.User > 15) return false;
  if (s.BlocksPerDisk <= 0 || s.SecPerTrack <= 0) return false;
  if (s.DirCnt < 1 || s.DirCnt > 2047) return false;
  return LayoutValid(s, s.ResTracks0) && (s.DiskCnt <= 1 || LayoutValid(s, s.ResTracksX));
}

TCpmGeometry CpmGeometry(const TCpmSettings& s, int32_t d) {
  TCpmGeometry g;
  const int32_t r = d == 0 ? s.ResTracks0 : s.ResTracksX;
  g.BlockSize = int64_t{s.SecPerBlock} * kSectorSize;
  g.DiskStart = int64_t{d} * s.BlocksPerDisk * g.BlockSize;
  g.DirStart = g.DiskStart + int64_t{r} * s.SecPerTrack * kSectorSize;
  g.DirEntries = s.DirCnt;
  g.DirBlocks = static_cast<int32_t>(DirectoryBlocks(s));
  g.UsableBlocks = static_cast<int32_t>(s.BlocksPerDisk - ReservedBlocks(s, r));
  g.bLarge = WordBlockNumbers(g.UsableBlocks);
  g.EntryBytes = (g.bLarge ? 8 : 16) * g.BlockSize;
  return g;
}

TCpmNameResult ParseCpmFileName(const std::string& text, int32_t diskCount, TCpmName& name) {
  if (text.size() < 3 || text.size() > 14 || text[1] != ':') return cnBadName;
  const char letter = text[0];
  if (letter >= 'a' && letter <= 'z') {
    name.Disk = letter - 'a';
  } else if (letter >= 'A' && letter <= 'Z') {
    name.Disk = letter - 'A';
  } else {
    return cnBadName;
  }
  if (name.Disk >= diskCount) return cnBadDisk;
  std::memset(name.NameType, ' ', sizeof name.NameType);
  size_t i = 2;
  int n = 0;
  for (; i < text.size() && text[i] != '.'; ++i, ++n) {
    if (n == 8 || !IsNameChar(text[i])) return cnBadName;
    name.NameType[n] = text[i];
  }
  int t = 0;
  if (i < text.size()) {  // the dot
    for (++i; i < text.size(); ++i, ++t) {
      if (t == 3 || !IsNameChar(text[i])) return cnBadName;
      name.NameType[8 + t] = text[i];
    }
  }
  return n + t > 0 ? cnOk : cnBadName;
}

bool CpmEntryMatches(const uint8_t* entry, const TCpmName& name, int32_t user) {
  const uint8_t u = entry[0];
  const bool userOk = u <= 15 ? u == user : u != 32 && u != 0xE5;
  if (!userOk) return false;
  for (int i = 0; i < 11; ++i)
    if ((entry[1 + i] & 0x7F) != static_cast<uint8_t>(name.NameType[i])) return false;
  return true;
}

}  // namespace tevo
