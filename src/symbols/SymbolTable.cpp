// Symbol table: hashing, lookup, creation, the per-kind definition rules and
// release. See SymbolTable.h.
#include "symbols/SymbolTable.h"

#include <array>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>

#include "driver/Messages.h"
#include "driver/PassState.h"
#include "driver/Sources.h"

namespace tevo {

namespace {

// Stores symbols in records that are built in fixed-size blocks, chained in creation order and
// found through a hash index of record numbers. Declaring a name looks it up first and adds an
// undefined record only on a miss; the definition methods then decide by the record's kind what a
// new value may do. For integers, the pass of the last accepted value tells a label defined twice
// from one that moved between passes. ReleaseAll ends the life of all records at once and tells
// the observer, since pointers into them are then dead.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

inline uint32_t HashStep(uint32_t h, std::string_view s) {
  for (char c : s) h = kCrcTable[(static_cast<unsigned char>(c) ^ h) & 0xFFu] ^ (h >> 8);
  return h;
}

// name is known to be as long as a + b.
inline bool NameEquals(const std::string& name, std::string_view a, std::string_view b) {
  // An empty view may hold a null pointer, which memcmp must not be given even for zero bytes.
  if (b.empty()) return a.empty() || std::memcmp(name.data(), a.data(), a.size()) == 0;
  return name.compare(0, a.size(), a) == 0 && name.compare(a.size(), std::string::npos, b) == 0;
}

// Integer value of a variable or fixed value: floats round to nearest (ties to
// even), strings and errors give the default.
int32_t IntegerOf(const TExpRes& v, int32_t def) {
  switch (v.Sort) {
    case erInteger: return v.Int;
    case erFloat: return RoundToInt32(v.Float);
    default: return def;
  }
}

}  // namespace

void FreeMacroParams(TpMacroParam p) {
  while (p) {
    TpMacroParam next = p->pNext;
    delete p;
    p = next;
  }
}

// The seed comes from the total length and the state runs on from a into b, so the split does not
// matter: "ab" with "c" and "abc" alone both start from ~3 and take in the same bytes. FindJoined
// depends on this to look up a name without building it.
uint32_t NameHash(std::string_view a, std::string_view b) {
  return HashStep(HashStep(~static_cast<uint32_t>(a.size() + b.size()), a), b);
}

TSymbolTable::TSymbolTable(TMessages& msg, TPassState& pass, TSourceFiles& files)
    : msg_(msg), pass_(pass), files_(files), pItemLine_(&pass.StatementLine) { NewIndex(kFirstIndex); }

TSymbolTable::~TSymbolTable() { ReleaseAll(); }

void TSymbolTable::Initialise() { ReleaseAll(); }

// Frees raw memory only; ReleaseAll has to run the records' destructors first. The alignment must
// match the one NewBlock asked for.
void TSymbolTable::TBlockFree::operator()(TRec* p) const {
  ::operator delete(static_cast<void*>(p), std::align_val_t{alignof(TRec)});
}

TSymbolTable::TBlock TSymbolTable::NewBlock() {
  const size_t bytes = kBlockRecords * sizeof(TRec);
  return TBlock(static_cast<TRec*>(::operator new(bytes, std::align_val_t{alignof(TRec)})));
}

pTRec TSymbolTable::NewRecord() {
  // A full count also stands for having no block at all: ReleaseAll sets it, so the next record
  // allocates a block.
  if (blockUsed_ == kBlockRecords) {
    blocks_.push_back(NewBlock());
    blockUsed_ = 0;
  }
  return new (blocks_.back().get() + blockUsed_++) TRec;
}

void TSymbolTable::ReleaseAll() {
  ++generation_;
  // The records were built by placement new, so their destructors are run by hand while the blocks
  // still exist. The link is read first because it dies with its record.
  pTRec p = pAllHead_;
  while (p) {
    pTRec next = p->AllSymbolsNext;
    p->~TRec();  // the record frees its name, position, string value and parameters
    p = next;
  }
  blocks_.clear();
  blockUsed_ = kBlockRecords;
  NewIndex(kFirstIndex);
  aliasCount_ = 0;
  pAllHead_ = pAllTail_ = pLastDeclared_ = nullptr;
  count_ = 0;
  // Comes last, so the observer finds an empty table that is ready for use. It must drop its
  // pointers into the old records without reading through them.
  if (releaseObserver_) releaseObserver_();
}

// slots must be a power of two, because slots - 1 serves as the mask that wraps positions.
void TSymbolTable::NewIndex(size_t slots) {
  index_.assign(slots, TSlot{});
  indexMask_ = slots - 1;
}

// Call this before count_ is raised for the new record, which is what the + 1 allows for.
void TSymbolTable::IndexInsert(pTRec p, uint32_t number) {
  const size_t entries = static_cast<size_t>(count_) + 1;
  const size_t size = indexMask_ + 1;
  // At most half of the slots are filled, so probe runs stay short and a search for an unknown
  // name always meets a free slot. With 8 slots the fifth entry (10 > 8) doubles the index to 16.
  if (entries * 2 > size) {
    // Twice the size; the old one is kept until it is rehashed.
    std::vector<TSlot> old = std::exchange(index_, std::vector<TSlot>(2 * size, TSlot{}));
    indexMask_ = 2 * size - 1;
    for (const TSlot& slot : old)
      if (slot.Number != 0) IndexPlace(slot);
  }
  IndexPlace(TSlot{p->CRC, number});
}

// Starts at the slot where FindHashed starts and takes the first free one. It does not look for
// duplicates: the caller has already found the name to be absent.
void TSymbolTable::IndexPlace(const TSlot& slot) {
  size_t i = static_cast<uint32_t>(slot.CRC) & indexMask_;
  while (index_[i].Number != 0) i = (i + 1) & indexMask_;
  index_[i] = slot;
}

int32_t TSymbolTable::CurrentPass() const { return pass_.PassNumber; }

pTRec TSymbolTable::FindHashed(uint32_t h, size_t len, std::string_view a, std::string_view b, bool bCount) {
  const int32_t crc = static_cast<int32_t>(h);
  const int32_t ilen = static_cast<int32_t>(len);
  ++lookups_;
  for (size_t i = h & indexMask_;; i = (i + 1) & indexMask_) {
    const TSlot& s = index_[i];
    // A free slot ends the search, since insertion would have put the name here or earlier.
    if (s.Number == 0) break;
    // The hash kept in the slot rules out most others without touching their records; length and
    // bytes then settle a real collision.
    if (s.CRC != crc) continue;
    pTRec p = RecordAt(s.Number);
    if (p->Len == ilen && NameEquals(p->Name, a, b)) {
      if (bCount) ++p->RefCount;
      return p;
    }
  }
  return nullptr;
}

pTRec TSymbolTable::Find(std::string_view name, bool bCount) {
  return FindHashed(NameHash(name), name.size(), name, std::string_view(), bCount);
}

pTRec TSymbolTable::FindJoined(std::string_view a, std::string_view b, bool bCount) {
  return FindHashed(NameHash(a, b), a.size() + b.size(), a, b, bCount);
}

pTRec TSymbolTable::FindWithHash(std::string_view name, uint32_t hash, bool bCount) {
  assert(hash == NameHash(name));
  return FindHashed(hash, name.size(), name, std::string_view(), bCount);
}

// A known name comes back with its kind, value and first position unchanged, and the lookup is not
// counted as a reference. A new record holds an error value until one of the definition methods
// gives it a kind.
pTRec TSymbolTable::DeclareWithHash(std::string_view name, uint32_t h) {
  assert(h == NameHash(name));
  pTRec p = FindHashed(h, name.size(), name, std::string_view(), false);
  if (!p) {
    p = NewRecord();
    p->Name.assign(name);
    p->Len = static_cast<int32_t>(name.size());
    p->CRC = static_cast<int32_t>(h);
    p->Line = ItemLine();
    p->SourceID = files_.cSourceListPos;
    p->Mode = T_Undef;
    p->Val = TExpRes::Error();
    p->LastPass = CurrentPass();
    p->RedefinedLine = p->Line;
    p->RedefinedSrcListPos = p->SourceID;
    // Numbers start at 1, as 0 marks a free slot. NewRecord has already advanced blockUsed_, so
    // with blocks of 100 the third record of the second block gets 100 + 3 = 103.
    IndexInsert(p, static_cast<uint32_t>((blocks_.size() - 1) * kBlockRecords + blockUsed_));
    if (pAllTail_)
      pAllTail_->AllSymbolsNext = p;
    else
      pAllHead_ = p;
    pAllTail_ = p;
    ++count_;
  }
  pLastDeclared_ = p;
  return p;
}

void TSymbolTable::RecordRedefinition(pTRec p) {
  p->LastPass = CurrentPass();
  ++pass_.RedefCount;
  p->BeenRedefined = true;
  p->RedefinedLine = ItemLine();
  p->RedefinedSrcListPos = files_.cSourceListPos;
}

// A new integer for a defined record. An equal value confirms it in this
// pass, so a second, different value in the same pass is "Label Redefined"
// in every pass; a value that changed since an earlier pass is a counted
// redefinition.
void TSymbolTable::ChangeInteger(pTRec p, int32_t value, bool same) {
  if (same) {
    p->LastPass = CurrentPass();
  } else if (p->LastPass == CurrentPass()) {
    // The earlier value stays. A label at 100 in pass 1 and 103 in pass 2 is a counted
    // redefinition; a further definition as 110 in pass 2 ends here and leaves 103.
    msg_.Error(ecLabelRedefined);
    msg_.Note("\"" + p->Name + "\" is defined twice");
  } else {
    p->Val = TExpRes::Integer(value);
    RecordRedefinition(p);
  }
}

void TSymbolTable::DefineAddress(pTRec p, int32_t value) {
  ++defines_;
  if (!p) return;
  p->AssignedPass = CurrentPass();
  p->BeenRedefined = false;
  switch (p->Mode) {
    case T_Undef:
      p->Mode = T_Addr;
      p->Val = TExpRes::Integer(value);
      p->LastPass = CurrentPass();
      break;
    // A variable stays a variable and takes the value without the redefinition check.
    case T_VarVal:
      p->Val = TExpRes::Integer(value);
      p->LastPass = CurrentPass();
      break;
    case T_Addr:
      ChangeInteger(p, value, p->Val.Int == value);
      break;
    // Kind and value stay as they are and no error is given; DefineAlias passes through here when
    // an alias is defined again.
    case T_Macro:
    case T_Alias:
    case T_Function:
      break;
    case T_FixedVal:
    case T_Segment:
      msg_.Error(ecSyntax);
      break;
  }
}

void TSymbolTable::DefinePassVariable(pTRec p, int32_t value) {
  ++defines_;
  if (!p) return;
  p->AssignedPass = CurrentPass();
  p->BeenRedefined = false;
  switch (p->Mode) {
    case T_Undef:
      p->Mode = T_VarVal;
      p->Val = TExpRes::Integer(value);
      p->LastPass = CurrentPass();
      break;
    case T_VarVal: {
      // Compared before Sort is overwritten; otherwise a float or string with a matching Int field
      // would pass as unchanged.
      const bool same = p->Val.Sort == erInteger && p->Val.Int == value;
      p->Val.Sort = erInteger;
      ChangeInteger(p, value, same);
      break;
    }
    default:
      msg_.Error(ecSyntax);
      break;
  }
}

void TSymbolTable::DefineFloat(pTRec p, long double value) {
  ++defines_;
  if (!p) return;
  p->AssignedPass = CurrentPass();
  // A new record becomes a fixed value first, so the test below turns away only records that
  // already have another kind.
  if (p->Mode == T_Undef) p->Mode = T_FixedVal;
  if (p->Mode != T_FixedVal) {
    msg_.Error(ecSyntax);
    return;
  }
  p->Val = TExpRes::FloatValue(value);
  p->LastPass = CurrentPass();
}

void TSymbolTable::DefineString(pTRec p, const std::string& text) {
  ++defines_;
  if (!p) return;
  p->AssignedPass = CurrentPass();
  if (p->Mode == T_Undef) {
    p->Mode = T_FixedVal;
    p->Val = TExpRes::String(text);
    p->LastPass = CurrentPass();
  } else if (p->Mode == T_FixedVal) {
    p->Val = TExpRes::String(text);
  } else {
    msg_.Error(ecSyntax);
  }
}

void TSymbolTable::AssignValue(pTRec p, const TExpRes& value, bool bFixed) {
  ++defines_;
  if (!p) return;
  p->AssignedPass = CurrentPass();
  switch (p->Mode) {
    case T_Undef:
      p->LastPass = CurrentPass();
      p->Mode = bFixed ? T_FixedVal : T_VarVal;
      p->Val = value;
      break;
    case T_VarVal:
      // A variable may change any number of times in a pass. An error value is stored too, and
      // then reported.
      p->Val = value;
      if (value.Sort == erError) msg_.Error(ecSyntax);
      break;
    // A fixed value is never replaced here, only confirmed: a different one is an error in any
    // pass. Integer 1 and float 1.0 differ by Sort, and two error values do not count as equal.
    case T_FixedVal: {
      p->LastPass = CurrentPass();
      const TExpRes& old = p->Val;
      bool same = value.Sort == old.Sort;
      if (same) {
        switch (value.Sort) {
          case erInteger: same = value.Int == old.Int; break;
          case erString: same = value.Str == old.Str; break;
          case erFloat: same = value.Float == old.Float; break;
          case erError: same = false; break;
        }
      }
      if (!same) msg_.Error(ecSyntax);
      break;
    }
    default:
      msg_.Error(ecSyntax);
      break;
  }
}

int32_t TSymbolTable::ValueOrDefault(std::string_view name, int32_t def) {
  pTRec p = Find(name, false);
  if (!p) return def;
  switch (p->Mode) {
    case T_Addr: return p->Val.Int;
    case T_VarVal:
    case T_FixedVal: return IntegerOf(p->Val, def);
    default: return def;
  }
}

// Goes by the value alone, not by the symbol's kind as ValueOrDefault does; a name that is
// declared but undefined holds an error value and so gives def. A name that is found gains a
// reference.
int32_t TSymbolTable::CountedValueOrDefault(std::string_view name, int32_t def) {
  pTRec p = Find(name, true);
  return p ? IntegerOf(p->Val, def) : def;
}

void TSymbolTable::ReleaseParams(pTRec p) {
  if (!p) return;
  FreeMacroParams(p->pMacroParams);
  // Cleared so that the list just freed is not walked or freed again through this record.
  p->pMacroParams = nullptr;
}

}  // namespace tevo
