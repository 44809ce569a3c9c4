// Building a NEX file. The loading screen is prepared first, because it
// decides the header's screen flags and which blocks follow the header.
#include "output/nex/NEX.h"

#include "asm/image/MemoryImage.h"
#include "output/Formats.h"
#include "output/OutputDirectives.h"
#include "output/OutputOperands.h"
#include "output/snapshot/SnapshotBytes.h"
#include "platform/Bmp.h"
#include "platform/FileBytes.h"

namespace tevo {

using namespace snapbytes;

namespace {

constexpr int kNexBanks = 112;
constexpr uint64_t kScreenFileLimit = 1048577;
constexpr uint8_t kNoPalette = 0x80;

// The screen and palette as prepared for the file.
struct TNexScreen {
  uint8_t Flags = 0;
  std::string Pixels;
  std::string Palette;  // 256 (8-bit entries) or 512 bytes (9-bit), or none
  uint8_t HiResColour = 0;
};

// Bytes of a screen or palette: from the file, or from the image cells
// start .. start + length - 1 (none when that passes the last cell).
std::string SourceBytes(const TWriterEnv& env, bool bFile, const std::string& file, uint32_t start,
                        uint32_t length) {
  std::string bytes;
  if (bFile) {
    platform::ReadFileBytes(env.OutputPath(file), kScreenFileLimit, bytes);
    return bytes;
  }
  if (uint64_t{start} + length > kDiscardCell) return bytes;
  bytes.resize(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(env.Image().CellValue(start + i));
  return bytes;
}

std::string DefaultPalette() {
  std::string p;
  for (int i = 0; i < 256; ++i) Put8(p, static_cast<uint32_t>(i));
  return p;
}

std::string Palette9(const std::string& eight) {
  std::string p;
  for (char c : eight) {
    uint8_t e[2];
    NexPaletteEntry8(static_cast<uint8_t>(c), e);
    p.append(reinterpret_cast<const char*>(e), 2);
  }
  return p;
}

void PictureScreen(const TFILE_Def& e, const TWriterEnv& env, TNexScreen& s) {
  std::string bytes;
  platform::ReadFileBytes(env.OutputPath(e.NEXScreenFile), kScreenFileLimit, bytes);
  platform::TBmpPicture pic;
  if (!platform::DecodeBmp(bytes, pic)) return;
  if (!pic.bIndexed8) {
    env.Warning("A nex screen.bmp file doesn't appear to be an indexed file. Can't use it");
    return;
  }
  if (pic.Width == 256 && pic.Height == 192)
    s.Flags = 0x81;
  else if (pic.Width == 128 && pic.Height == 96)
    s.Flags = 0x84;
  else
    return;
  s.Pixels.assign(pic.Pixels.begin(), pic.Pixels.end());
  if (pic.bHasPalette) {
    s.Palette.clear();
    for (const platform::TBmpColour& c : pic.Palette) {
      uint8_t entry[2];
      NexPaletteEntry24(c.R, c.G, c.B, entry);
      s.Palette.append(reinterpret_cast<const char*>(entry), 2);
    }
    s.Flags &= static_cast<uint8_t>(~kNoPalette);
  } else {
    s.Palette = DefaultPalette();
  }
}

TNexScreen PrepareScreen(const TFILE_Def& e, const TWriterEnv& env) {
  TNexScreen s;
  if (!e.bNEXHadScreen) return s;
  std::string palette;
  if (e.bNEXHadPalette)
    palette = SourceBytes(env, e.bNEXHadPaletteFile, e.NEXPaletteFile, e.NEXPaletteMemStart, e.NEXPaletteMemLen);
  const bool bPalette = palette.size() == 256 || palette.size() == 512;

  if (e.NEXScreenType == nsftImage) {
    PictureScreen(e, env, s);
    if (s.Flags && bPalette) {
      s.Palette = palette;
      s.Flags &= static_cast<uint8_t>(~kNoPalette);
    }
    return s;
  }
  const std::string data =
      SourceBytes(env, e.bNEXHadScreenFile, e.NEXScreenFile, e.NEXScreenMemStart, e.NEXScreenMemLen);
  if (data.empty()) return s;
  auto first = [&](size_t n) { return data.substr(0, n); };
  switch (e.NEXScreenType) {
    case nsftULA: s.Pixels = data; s.Flags = bPalette ? 0x02 : 0x82; break;
    case nsftULA_64: s.Pixels = first(6912); s.Flags = 0x02; break;
    case nsftTIMEX_HC: s.Pixels = data; s.Flags = bPalette ? 0x10 : 0x90; break;
    case nsftTIMEX_HC_64: s.Pixels = first(12288); s.Flags = 0x10; break;
    case nsftTIMEX_HR:
    case nsftTIMEX_HR_64:
      s.Pixels = first(12288);
      if (data.size() > 12288) s.HiResColour = static_cast<uint8_t>(data[12288]);
      s.Flags = e.NEXScreenType == nsftTIMEX_HR_64 ? 0x08 : bPalette ? 0x08 : 0x88;
      break;
    default: break;
  }
  if (bPalette) s.Palette = palette;
  return s;
}

// Size of the screen block the flags ask for: by their lowest set bit.
size_t ScreenBlockSize(uint8_t flags) {
  if (flags & 0x01) return 49152;
  if (flags & 0x02) return 6912;
  if (flags & 0x1C) return 12288;
  return 0;
}

bool BankUsed(const TImageView& image, int bank) {
  for (int half = 0; half < 2; ++half) {
    const uint32_t base = image.PageBase(2 * bank + half);
    if (base >= kDiscardCell) continue;  // a page the model does not have
    for (uint32_t i = 0; i < 0x2000; ++i)
      if (image.CellUsed(base + i)) return true;
  }
  return false;
}

std::string BankBytes(const TImageView& image, int bank) {
  std::string bytes(0x4000, '\0');
  for (int half = 0; half < 2; ++half) {
    const uint32_t base = image.PageBase(2 * bank + half);
    for (uint32_t i = 0; i < 0x2000; ++i)
      bytes[half * 0x2000 + i] = static_cast<char>(image.CellValue(base >= kDiscardCell ? kDiscardCell : base + i));
  }
  return bytes;
}

}  // namespace

void NexPaletteEntry8(uint8_t v, uint8_t out[2]) {
  out[0] = v;
  out[1] = (v & 3) != 0 ? 1 : 0;
}

void NexPaletteEntry24(uint8_t r, uint8_t g, uint8_t b, uint8_t out[2]) {
  out[0] = static_cast<uint8_t>((r & 0xE0) | ((g >> 5) << 2) | (b >> 6));
  out[1] = (b & 0x20) != 0 ? 1 : 0;
}

bool NexBytes(const TFILE_Def& e, const TWriterEnv& env, std::string& out) {
  uint8_t core[3];
  if (!ParseNexCore(e.sNEX_CORE_REQUIRED, core)) return false;
  const bool v12 = e.NEX_ENTRY_BANK != 0 || e.NEXpu8FileHandle >= 0 || e.NEXu16CmdLineLength >= 0 ||
                   e.NEXpu8CmdLineBase >= 0;
  bool used[kNexBanks];
  int usedCount = 0;
  bool bigRam = false;
  for (int b = 0; b < kNexBanks; ++b) {
    used[b] = BankUsed(env.Image(), b);
    usedCount += used[b];
    if (used[b] && b >= 48) bigRam = true;
  }

  TNexScreen s = PrepareScreen(e, env);
  const size_t screenSize = ScreenBlockSize(s.Flags);
  if (s.Flags && s.Pixels.size() != screenSize) {
    env.Warning("While generating a nex file, Outputscreen sizes didn't match");
    // A short screen would leave the header announcing bytes that are not
    // there, and the loader would take the banks for the screen: no screen.
    if (s.Pixels.size() < screenSize) s.Flags = 0;
  }
  uint8_t hiRes = s.HiResColour;
  if (e.NEXHI_RES_COLOUR >= 0) hiRes = static_cast<uint8_t>(e.NEXHI_RES_COLOUR);

  std::string h(512, '\0');
  h.replace(0, 4, "Next");
  h.replace(4, 4, v12 ? "V1.2" : "V1.1");
  Set8(h, 8, bigRam ? 1 : 0);
  Set8(h, 9, static_cast<uint32_t>(usedCount));
  Set8(h, 10, s.Flags);
  Set8(h, 11, e.NEX_BORDER_COLOUR);
  Set16(h, 12, static_cast<uint32_t>(e.SP));
  Set16(h, 14, static_cast<uint32_t>(e.PC));
  Set16(h, 16, 0);
  for (int b = 0; b < kNexBanks; ++b) Set8(h, 18 + static_cast<size_t>(b), used[b] ? 1 : 0);
  Set8(h, 130, e.bNEXLOADING_BAR ? 1 : 0);
  Set8(h, 131, static_cast<uint32_t>(e.NEXLOADING_COLOUR));
  Set8(h, 132, e.NEX_LOADING_BANK_DELAY);
  Set8(h, 133, e.NEX_LOADED_DELAY);
  Set8(h, 134, e.bNEX_DONT_RESET_REGS ? 1 : 0);
  for (int i = 0; i < 3; ++i) Set8(h, 135 + static_cast<size_t>(i), core[i]);
  Set8(h, 138, hiRes);
  Set8(h, 139, e.NEX_ENTRY_BANK);
  if (v12) {
    Set16(h, 140, e.NEXpu8FileHandle < 0 ? 0 : static_cast<uint32_t>(e.NEXpu8FileHandle));
    Set16(h, 142, e.NEXpu8CmdLineBase < 0 ? 0 : static_cast<uint32_t>(e.NEXpu8CmdLineBase));
    Set16(h, 144, e.NEXu16CmdLineLength < 0 ? 0 : static_cast<uint32_t>(e.NEXu16CmdLineLength));
  }
  out = h;

  // Layer 2 and low-resolution screens carry a palette unless flagged otherwise.
  if (s.Flags != 0 && !(s.Flags & kNoPalette) && !(s.Flags & 0x1A)) {
    if (s.Palette.size() == 512)
      out += s.Palette;
    else if (s.Palette.size() == 256)
      out += Palette9(s.Palette);
    else
      out += Palette9(DefaultPalette());
  }
  if (s.Flags != 0) out += s.Pixels.substr(0, screenSize);

  static constexpr int kFirstBanks[8] = {5, 2, 0, 1, 3, 4, 6, 7};
  for (int b : kFirstBanks)
    if (used[b]) out += BankBytes(env.Image(), b);
  for (int b = 8; b < kNexBanks; ++b)
    if (used[b]) out += BankBytes(env.Image(), b);
  const size_t extra = e.ExtraCount < e.ExtraData.size() ? e.ExtraCount : e.ExtraData.size();
  out.append(reinterpret_cast<const char*>(e.ExtraData.data()), extra);
  return true;
}

namespace {

// name, sp, pc [, core [, bank [, bank delay [, loaded delay [, keep registers [, border]]]]]]
void ReadNex(TOutputOperands& in, TFileKind) {
  TNexOperands op;
  if (!in.FileName(op.Name) || !in.Comma()) return;
  op.SP = in.NonNegative(nn::kSP);
  if (!in.Comma()) return;
  op.PC = in.NonNegative(nn::kPC);
  if (in.More()) {
    std::string core;
    if (!in.Text(core)) return;
    op.Core = std::move(core);
    if (in.More()) {
      op.EntryBank = in.NonNegative(nn::kEntryBank);
      if (in.More()) {
        op.BankDelay = in.Integer();
        if (in.More()) {
          op.LoadedDelay = in.Integer();
          if (in.More()) {
            op.KeepRegisters = in.Integer();
            if (in.More()) op.Border = in.Integer();
          }
        }
      }
    }
  }
  in.Directives().OutputNex(op);
}

}  // namespace

void RegisterNexFormat(TFormatRegistry& r) {
  const TWriterEnv* en = &r.Env();
  r.Keyword(tOUTPUT_NEX, ftNex, ReadNex);
  r.Writer(ftNex, [en](const TFILE_Def& e) {
    // OUTPUT_NEX records its entry in every pass; when the run never reached
    // a final pass the image is empty, and a good file must not be replaced.
    if (!en->FinalPass()) return;
    std::string bytes;
    if (NexBytes(e, *en, bytes)) en->WriteFile(e.FileName, bytes);
  });
}

}  // namespace tevo
