// The symbol table: one flat hash table of every name the program gives a
// meaning to (labels, constants, variables, options, macros, functions,
// aliases, segments). Records live for a whole run and are never moved, so
// pointers to them (and to their values) stay valid until the run's release.
// Each definition records its pass, which separates an error (a second,
// different value in one pass) from a redefinition (a change between passes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "expr/ExpRes.h"
#include "lexer/LexPos.h"
#include "lexer/Tokens.h"

namespace tevo {

class TMessages;
struct TPassState;
class TSourceFiles;

enum VarType : uint8_t { T_Undef, T_Addr, T_VarVal, T_FixedVal, T_Macro, T_Alias, T_Function, T_Segment };

using TpMacroParam = TMacroParam*;

// Frees a parameter list, first to last (no recursion, so any length is safe).
void FreeMacroParams(TpMacroParam p);

// A saved position held only by the symbols that need one, so an ordinary
// label does not carry the whole record.
class TLexPosRef {
 public:
  TLexPosRef() = default;
  TLexPosRef& operator=(const TLexPos& pos) {
    if (p_)
      *p_ = pos;
    else
      p_ = std::make_unique<TLexPos>(pos);
    return *this;
  }
  bool Has() const { return p_ != nullptr; }
  // The position; an empty one when none was stored.
  const TLexPos& Get() const { return p_ ? *p_ : Empty(); }
  TLexPos* operator->() {
    if (!p_) p_ = std::make_unique<TLexPos>();
    return p_.get();
  }
  const TLexPos* operator->() const { return &Get(); }
  void Reset() { p_.reset(); }

 private:
  static const TLexPos& Empty() {
    static const TLexPos empty;
    return empty;
  }
  std::unique_ptr<TLexPos> p_;
};

struct TRec;
using pTRec = TRec*;

// A record starts on a cache line, and its first line holds what every
// lookup, reference and definition touches: the name (its text too, up to
// 15 characters), the kind, pass and count, and the start of the value (its
// sort and integer). A program's records are read at scattered places, so
// each of them costs one line from memory instead of two or three.
struct alignas(64) TRec {
  std::string Name;
  VarType Mode = T_Undef;
  bool bInternal = false;
  bool BeenRedefined = false;
  bool bEqu = false;  // an integer given by EQU: a constant, not a place in memory
  int32_t LastPass = 0;
  int32_t RefCount = 0;
  int32_t Len = 0;
  TExpRes Val;
  int32_t CRC = 0;
  int32_t Line = 0;
  int32_t SourceID = 0;
  pTRec AllSymbolsNext = nullptr;
  int32_t cIndex_Defn = 0;  // reserved
  int32_t RedefinedLine = 0;
  int32_t RedefinedSrcListPos = 0;
  TLexPosRef StartLex;  // only aliases, macros and functions carry a text position
  TpMacroParam pMacroParams = nullptr;  // owned by the record
  // The pass of the last defining operation on the record (LastPass is not
  // moved by every assignment to a variable).
  int32_t AssignedPass = 0;

  TRec() = default;
  TRec(const TRec&) = delete;
  TRec& operator=(const TRec&) = delete;
  ~TRec() { FreeMacroParams(pMacroParams); }
};

static_assert(offsetof(TRec, Val) + offsetof(TExpRes, Int) + sizeof(int32_t) <= 64,
              "the value's integer in the first line");

// The name hash is the keyword table's NameHash (lexer/Tokens.h).
// The hash of a + b without building the joined name.
uint32_t NameHash(std::string_view a, std::string_view b);

class TSymbolTable {
 public:
  // Reports go to msg, counted against the pass and the current source.
  TSymbolTable(TMessages& msg, TPassState& pass, TSourceFiles& files);
  ~TSymbolTable();
  TSymbolTable(const TSymbolTable&) = delete;
  TSymbolTable& operator=(const TSymbolTable&) = delete;

  // Run set-up: an empty table.
  void Initialise();
  // Frees every record and empties the table; also runs the release observer.
  void ReleaseAll();

  // The record of exactly that name (case distinguished), or nullptr. Counting
  // adds one to RefCount of the record found. Never allocates.
  pTRec Find(std::string_view name, bool bCount);
  // The same with the name's hash already known (hash == NameHash(name)).
  pTRec FindWithHash(std::string_view name, uint32_t hash, bool bCount);
  // The record named a + b (e.g. a label prefix and a name), without joining them.
  pTRec FindJoined(std::string_view a, std::string_view b, bool bCount);
  // Finds or creates (as T_Undef) the record; it becomes the last declared symbol.
  pTRec Declare(std::string_view name) { return DeclareWithHash(name, NameHash(name)); }
  // The same with the name's hash already known (hash == NameHash(name)).
  pTRec DeclareWithHash(std::string_view name, uint32_t hash);
  pTRec LastDeclared() const { return pLastDeclared_; }

  // The defining operations; each does nothing when given no record.
  void DefineAddress(pTRec p, int32_t value);
  void DefinePassVariable(pTRec p, int32_t value);
  void DefineFloat(pTRec p, long double value);
  void DefineString(pTRec p, const std::string& text);
  void AssignValue(pTRec p, const TExpRes& value, bool bFixed);

  int32_t ValueOrDefault(std::string_view name, int32_t def);
  int32_t CountedValueOrDefault(std::string_view name, int32_t def);

  // Frees the record's parameter list.
  void ReleaseParams(pTRec p);

  // The creation-order list.
  pTRec FirstSymbol() const { return pAllHead_; }
  int32_t SymbolCount() const { return count_; }

  // Where the line of the current lexer item is read from (the lexer points
  // this at its item line); until then the line of the current statement.
  void SetItemLineSource(const int32_t* pLine) { pItemLine_ = pLine; }
  // Makes a record an alias; while no alias exists, identifiers need no alias lookup.
  void MarkAlias(pTRec p) {
    if (p->Mode != T_Alias) ++aliasCount_;
    p->Mode = T_Alias;
  }
  bool HasAliases() const { return aliasCount_ > 0; }
  // Counters of every lookup (also the one inside a declaration) and of
  // every defining operation, for the line replay's check that a line did
  // nothing it did not report.
  uint64_t LookupCount() const { return lookups_; }
  // Advances with every ReleaseAll: records found before are gone.
  uint32_t Generation() const { return generation_; }
  uint64_t DefineCount() const { return defines_; }
  // A replayed line's label: declared, and defined again to the value it has.
  void ConfirmReplayed(pTRec p) {
    pLastDeclared_ = p;
    p->BeenRedefined = false;
    p->LastPass = CurrentPass();
    p->AssignedPass = p->LastPass;
  }
  // A variable this pass has not assigned yet still holds what the pass
  // before left in it. Under a label prefix (a macro expansion or a
  // procedure) such a record is passed over for the name as written, so
  // that "cnt = cnt + 1" in a body starts from the outer cnt in every pass
  // instead of counting passes.
  bool IsStaleVariable(const TRec* p) const { return p->Mode == T_VarVal && p->AssignedPass != CurrentPass(); }
  // A loop writes its variable's integer in place: it counts as assigned.
  void MarkAssigned(pTRec p) { p->AssignedPass = CurrentPass(); }
  // Called after every ReleaseAll, for whoever keeps pointers into records.
  void SetReleaseObserver(std::function<void()> fn) { releaseObserver_ = std::move(fn); }

 private:
  pTRec FindHashed(uint32_t h, size_t len, std::string_view a, std::string_view b, bool bCount);
  void RecordRedefinition(pTRec p);
  void ChangeInteger(pTRec p, int32_t value, bool same);
  int32_t CurrentPass() const;
  int32_t ItemLine() const { return *pItemLine_; }

  TMessages& msg_;
  TPassState& pass_;
  TSourceFiles& files_;
  // Lookups go through an open-addressing index on the full hash: a probe
  // compares hashes in the index and touches a record only when its hash
  // matches. A slot names its record by number (the order records were
  // made in), so it takes eight bytes: a large program's index stays half
  // the size, and more of it in the cache.
  struct TSlot {
    int32_t CRC;
    uint32_t Number;  // the record's, plus one; 0: a free slot
  };
  pTRec RecordAt(uint32_t number) const {
    const uint32_t n = number - 1;
    return blocks_[n / kBlockRecords].get() + n % kBlockRecords;
  }
  // All-zero slots are free, so a fresh allocation is an empty index; there
  // is always one (made with the table).
  std::vector<TSlot> index_;
  size_t indexMask_ = 0;  // its size less one (a power of two)
  static constexpr size_t kFirstIndex = 1024;
  void NewIndex(size_t slots);
  void IndexInsert(pTRec p, uint32_t number);
  void IndexPlace(const TSlot& slot);
  int32_t aliasCount_ = 0;
  uint64_t lookups_ = 0;
  uint32_t generation_ = 0;
  uint64_t defines_ = 0;
  pTRec pAllHead_ = nullptr;
  pTRec pAllTail_ = nullptr;
  pTRec pLastDeclared_ = nullptr;
  int32_t count_ = 0;
  // Records live in blocks, in the order declared: a record costs no
  // allocation of its own, records declared together lie together (a later
  // pass reads them in about that order), and the table is released block
  // by block.
  static constexpr size_t kBlockRecords = 2048;
  struct TBlockFree {
    void operator()(TRec* p) const;
  };
  using TBlock = std::unique_ptr<TRec, TBlockFree>;
  std::vector<TBlock> blocks_;
  size_t blockUsed_ = kBlockRecords;  // records made in the last block
  pTRec NewRecord();
  static TBlock NewBlock();
  const int32_t* pItemLine_;
  std::function<void()> releaseObserver_;
};

}  // namespace tevo
