// OUTPUT_NEX_SCREEN, OUTPUT_NEX_PALETTE and OUTPUT_NEX_DATA. Screen and
// palette settings are recorded in the final pass only; data is collected in
// every pass, so that OUTPUT_NEX_DATA(name) knows in every pass how much has
// been attached before it.
#include "output/nex/NexDirectives.h"

#include <cctype>

#include "driver/Messages.h"
#include "driver/PassState.h"
#include "expr/Evaluator.h"
#include "lexer/Parser.h"
#include "output/OutputDirectives.h"
#include "output/OutputFiles.h"
#include "output/OutputOperands.h"
#include "platform/Bmp.h"
#include "platform/FileBytes.h"

namespace tevo {

namespace {

constexpr const char* kNoEntry = "This file has no corresponding output_nex block!";
constexpr const char* kNoEntryPalette = "This file has no corresponding output_nex block";
// Caps how much of a screen file is read into memory for the BMP decoder. The size classification
// uses FileByteSize instead, so the cap cannot change its result.
constexpr uint64_t kScreenFileLimit = 1048577;

// Compares the last four characters without regard to case, so "TITLE.BMP" matches. The unsigned
// char cast matters because tolower is undefined for negative char values.
bool HasPictureExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".bmp";
}

}  // namespace

// Only exact sizes match. The _64 kinds are the plain sizes plus 64 bytes: 6912 + 64 = 6976, 12289
// + 64 = 12353. A negative length ends as nsftUNKNOWN.
TNEX_SCREEN_FILE NexScreenKindOfSize(int64_t size) {
  switch (size) {
    case 0: return nsftVoid;
    case 6912: return nsftULA;
    case 6976: return nsftULA_64;
    case 12288: return nsftTIMEX_HC;
    case 12352: return nsftTIMEX_HC_64;
    case 12289: return nsftTIMEX_HR;
    case 12353: return nsftTIMEX_HR_64;
    default: return nsftUNKNOWN;
  }
}

void TNexDirectives::Statement(TToken t) {
  switch (t) {
    case tOUTPUT_NEX_SCREEN: Screen(); return;
    case tOUTPUT_NEX_PALETTE: Palette(); return;
    default: Data(); return;
  }
}

// ExtraCount grows as Data() handles each statement, so the result depends on where in the source
// the expression stands. When no entry is found (index below 1), size is left untouched.
bool TNexDirectives::NexDataSize(const std::string& fileName, int32_t& size) {
  const int32_t i = table_.FindOutputEntry(outputs_.ResolveOutputName(fileName));
  if (i < 1) return false;
  size = static_cast<int32_t>(table_[i].ExtraCount);
  return true;
}

// A text operand, by the rule every output keyword reads texts with.
bool TNexDirectives::ReadText(std::string& s) {
  TOutputOperands in(env_.Lexer, env_.Eval, env_.Msg, outputs_);
  return in.Text(s);
}

void TNexDirectives::Warn(const std::string& text) { env_.Msg.Warning(env_.Pass.StatementLine, text); }

TFILE_Def* TNexDirectives::Entry(const std::string& name, const char* missingWarning) {
  const int32_t i = table_.FindOutputEntry(outputs_.ResolveOutputName(name));
  if (i < 1) {
    Warn(missingWarning);
    return nullptr;
  }
  return &table_[i];
}

// OUTPUT_NEX_SCREEN nex, screen, [start, length,] loading-bar, loading-colour [, hires-colour]
void TNexDirectives::Screen() {
  TLexer& L = env_.Lexer;
  TEvaluator& E = env_.Eval;
  std::string name, screen;
  int32_t start = 0, length = 0;
  if (!ReadText(name) || !L.ExpectComma() || !ReadText(screen) || !L.ExpectComma()) return;
  // An empty screen name selects the memory form, and only then are start and length read as
  // operands.
  if (screen.empty()) {
    start = E.EvalInteger();
    if (!L.ExpectComma()) return;
    length = E.EvalInteger();
    if (!L.ExpectComma()) return;
  }
  const bool bar = E.EvalBoolean();
  if (!L.ExpectComma()) return;
  const int32_t colour = E.EvalInteger();
  int32_t hires = -1;
  if (L.OptComma()) hires = E.EvalInteger();
  // The operands are read before this test, so every pass consumes and evaluates the same
  // statement text; only the recording waits for the final pass.
  if (!env_.Pass.bFinalPass) return;

  TFILE_Def* e = Entry(name, kNoEntry);
  if (!e) return;
  // A second screen only warns: the assignments below then replace the settings of the first.
  if (e->bNEXHadScreen) Warn("This nex file already has a screen defined!");
  const std::string file = screen.empty() ? screen : outputs_.ResolveOutputName(screen);
  e->bNEXHadScreen = true;
  e->NEXScreenFile = file;
  e->bNEXHadScreenFile = !file.empty();
  e->NEXScreenMemStart = static_cast<uint32_t>(start);
  e->NEXScreenMemLen = file.empty() ? static_cast<uint32_t>(length) : 0;
  e->bNEXLOADING_BAR = bar;
  e->NEXLOADING_COLOUR = colour;
  e->NEXHI_RES_COLOUR = hires;
  // Set before the file is examined, so each early return below leaves a definite type instead of
  // one from an earlier statement.
  e->NEXScreenType = nsftUNKNOWN;
  if (file.empty()) {
    e->NEXScreenType = NexScreenKindOfSize(length);
    return;
  }
  const std::string path = OutputPath(workDir_, file);
  const int64_t size = platform::FileByteSize(path);
  std::string bytes;
  if (size < 0 || !platform::ReadFileBytes(path, kScreenFileLimit, bytes)) {
    // The screen is left out; say so rather than lose it silently.
    Warn("File Not Found, looking for \"" + file + "\"");
    return;
  }
  platform::TBmpPicture picture;
  if (platform::DecodeBmp(bytes, picture)) {
    if ((picture.Width == 256 && picture.Height == 192) || (picture.Width == 128 && picture.Height == 96))
      e->NEXScreenType = nsftImage;
    return;
  }
  // A .bmp that did not decode must not reach the size test: a damaged one of 6912 bytes would
  // pass for nsftULA.
  if (HasPictureExtension(file)) {
    Warn("This nex screen picture can't be read, looking for \"" + file + "\"");
    return;
  }
  e->NEXScreenType = NexScreenKindOfSize(size);
}

// OUTPUT_NEX_PALETTE nex, palette [, start, length]
void TNexDirectives::Palette() {
  TLexer& L = env_.Lexer;
  std::string name, palette;
  int32_t start = 0, length = 0;
  if (!ReadText(name) || !L.ExpectComma() || !ReadText(palette)) return;
  if (L.OptComma()) {
    start = env_.Eval.EvalInteger();
    if (!L.ExpectComma()) return;
    length = env_.Eval.EvalInteger();
  }
  if (!env_.Pass.bFinalPass) return;

  TFILE_Def* e = Entry(name, kNoEntryPalette);
  if (!e) return;
  // Both checks only warn, and the palette is recorded all the same. The first depends on source
  // order, since bNEXHadScreen is set by a Screen() call earlier in the final pass.
  if (!e->bNEXHadScreen) Warn("Must have a screen before you can have a palette!");
  if (e->bNEXHadPalette) Warn("This nex file already has a palette defined!");
  const std::string file = palette.empty() ? palette : outputs_.ResolveOutputName(palette);
  e->bNEXHadPalette = true;
  e->NEXPaletteFile = file;
  e->bNEXHadPaletteFile = !file.empty();
  e->NEXPaletteMemStart = static_cast<uint32_t>(start);
  e->NEXPaletteMemLen = file.empty() ? static_cast<uint32_t>(length) : 0;
  // With the memory form the given length is tested, so leaving out start and length gives 0 and
  // the warning. A missing file has a negative size and ends in the same warning.
  const int64_t size = file.empty() ? int64_t{length} : platform::FileByteSize(OutputPath(workDir_, file));
  if (size != 256 && size != 512) Warn("This isn't a recognised palette file type!");
}

// OUTPUT_NEX_DATA nex, data list
void TNexDirectives::Data() {
  std::string name;
  if (!ReadText(name) || !env_.Lexer.ExpectComma()) return;
  // The buffer is a member reused by every data statement; without clearing it, the previous
  // statement's bytes would be attached again.
  buffer_.clear();
  if (!DataList()) env_.Msg.Error(ecSyntax);
  // The lookup comes after the list, so the list is parsed even when the entry is missing.
  // ExtraCount is raised last, so OUTPUT_NEX_DATA(name) inside the list still gives the amount
  // before this statement.
  const int32_t i = table_.FindOutputEntry(outputs_.ResolveOutputName(name));
  if (i < 1) {
    Warn(kNoEntry);
    return;
  }
  TFILE_Def& e = table_[i];
  e.ExtraData.insert(e.ExtraData.end(), buffer_.begin(), buffer_.end());
  e.ExtraCount += static_cast<uint32_t>(buffer_.size());
}

}  // namespace tevo
