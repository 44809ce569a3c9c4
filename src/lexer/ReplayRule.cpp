// Where a line may be recorded or replayed (asm/replay/Replay.h): the one place
// that says it. A replayed line is not scanned, so everything that could make
// its scan give other items than the recorded scan did must be ruled out
// here: what the lexer holds, and the few things outside it that change how
// a line's names and statements are read.
#include "lexer/Parser.h"

namespace tevo {

bool TLexer::AtReplayableLineStart(const TSourceLines*& lines, int32_t& line) const {
  // At column 1 of a line, after the previous line's end, nothing peeked.
  if (SValid || LPos != 1 || LEnd <= 0 || Item != I_EOL) return false;
  // The line is the source's own text, not a copy the lexer made (an
  // expanded #define or argument), and the previous one is set apart.
  if (lineOwned_ || lastIsLine_) return false;
  // No skip asked for by a scan error, no mark holding a position open, no
  // keyword paste under way.
  if (pendingSkip_ || activeMark_ || pasteDepth_ != 0) return false;
  // Not inside substituted text: no macro argument or alias being read, no
  // alias being defined, no skipping of a false branch. A line of a macro
  // body may be taken: its record is kept only when no argument was put
  // into it and it names no symbol (the names in a body stand for another
  // symbol in each expansion), which the replay checks as the line is
  // recorded (asm/replay/Replay.cpp, StartRecording).
  if (pParserParamStack != 0 || AliasDepth != 0 || bSkipping || bAliasDefining) return false;
  // The assembler's keywords, outside user-function bodies.
  if (FunctionBlockLevel != 0 || TokenMask != kMaskAssembler) return false;
  // Names read as they stand: no prefix but a macro expansion's (whose
  // lines name no symbol when they are recorded), and no alias defined at
  // all (an alias may stand for any name on the line).
  if ((!ProcPrefix.empty() && !macros_->Expanding()) || symbols_->HasAliases()) return false;
  // No statement state carried across lines: a TEVODATAFOLLOWS list waiting
  // for its data, a structure being laid out, a procedure, a label or a
  // colon left pending by the statement loop.
  if (lineState_->CarriesLineState()) return false;
  lines = CurrentLines();
  line = Line;
  return lines != nullptr;
}

}  // namespace tevo
