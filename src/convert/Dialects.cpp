// What each other assembler calls its statements, and the names tevo
// reads otherwise than they do.
#include "convert/Converter.h"

#include <cctype>

namespace tevo::convert {

// Answers questions about single words: is it an instruction, which handler does a dialect's
// directive go to, could a name clash with tevo, is it made of plain characters. The tables are
// function-local statics, built on first use and shared afterwards, so the reference returned here
// stays valid. Matching is exact: instructions and directives are stored in upper case and the
// caller must fold the word first, while reserved names are compared in the case they are written
// in.
const std::set<std::string>& Mnemonics() {
  static const std::set<std::string> k = {
      "ADC", "ADD", "AND", "BIT", "CALL", "CCF", "CP", "CPD", "CPDR", "CPI", "CPIR", "CPL", "DAA", "DEC",
      "DI", "DJNZ", "EI", "EX", "EXX", "HALT", "IM", "IN", "INC", "IND", "INDR", "INI", "INIR", "JP", "JR",
      "LD", "LDD", "LDDR", "LDI", "LDIR", "NEG", "NOP", "OR", "OTDR", "OTIR", "OUT", "OUTD", "OUTI", "POP",
      "PUSH", "RES", "RET", "RETI", "RETN", "RL", "RLA", "RLC", "RLCA", "RLD", "RR", "RRA", "RRC", "RRCA",
      "RRD", "RST", "SBC", "SCF", "SET", "SLA", "SLL", "SLI", "SRA", "SRL", "SUB", "XOR"};
  return k;
}

// The directives of each dialect, by the name this converter handles them under.
std::string Directive(TDialect d, const std::string& u) {
  // The left side is the source spelling, the right side the handler's name. DROP and REFUSE are
  // answers too, so words under them still count as directives.
  static const std::map<std::string, std::string> kPasmo = {
      {"ORG", "ORG"}, {"EQU", "EQU"}, {"DEFL", "DEFL"}, {"DB", "DB"}, {"DEFB", "DB"}, {"DEFM", "DB"},
      {"DW", "DW"}, {"DEFW", "DW"}, {"DS", "DS"}, {"DEFS", "DS"}, {"INCLUDE", "INCLUDE"},
      {"INCBIN", "INCBIN"}, {"MACRO", "MACRO"}, {"ENDM", "ENDM"}, {"REPT", "REPT"}, {"IF", "IF"},
      {"ELSE", "ELSE"}, {"ENDIF", "ENDIF"}, {"END", "END"}, {"LOCAL", "LOCAL"}, {"PROC", "PROC"},
      {"ENDP", "ENDP"}, {"PUBLIC", "DROP"}, {"IRP", "REFUSE"}, {"EXITM", "REFUSE"}, {".SHIFT", "REFUSE"},
      {".ERROR", "REFUSE"}, {".WARNING", "REFUSE"}, {"IF1", "REFUSE"}, {"IF2", "REFUSE"},
      {"IFDEF", "REFUSE"}, {"IFNDEF", "REFUSE"}, {".PHASE", "REFUSE"}, {".DEPHASE", "REFUSE"},
      {".Z80", "DROP"}, {".8080", "REFUSE"}};
  static const std::map<std::string, std::string> kZ80asm = {
      {"ORG", "ORG"}, {"EQU", "EQU"}, {"DB", "DB"}, {"DEFB", "DB"}, {"DEFM", "DB"}, {"DM", "DB"},
      {"DW", "DW"}, {"DEFW", "DW"}, {"DS", "DS"}, {"DEFS", "DS"}, {"INCLUDE", "INCLUDE"},
      {"INCBIN", "INCBIN"}, {"MACRO", "MACRO"}, {"ENDM", "ENDM"}, {"IF", "IF"}, {"ELSE", "ELSE"},
      {"ENDIF", "ENDIF"}, {"END", "END"}, {"SEEK", "REFUSE"}};
  // .ASCIZ and .STRING have a name of their own because they add a zero byte, .EQU and .SET
  // because the defined name follows the directive. .ENDR shares ENDM with .ENDM.
  static const std::map<std::string, std::string> kGas = {
      {".ORG", "ORG"}, {".DB", "DB"}, {".BYTE", "DB"}, {".DEFB", "DB"}, {".ASCII", "DB"},
      {".ASCIZ", "ASCIZ"}, {".STRING", "ASCIZ"}, {".DW", "DW"}, {".WORD", "DW"}, {".DEFW", "DW"},
      {".SHORT", "DW"}, {".2BYTE", "DW"}, {".DS", "DS"}, {".SPACE", "DS"}, {".SKIP", "DS"},
      {".DEFS", "DS"}, {".EQU", "EQUDIR"}, {".EQUIV", "EQUDIR"}, {".SET", "SETDIR"},
      {".INCLUDE", "INCLUDE"}, {".INCBIN", "INCBIN"}, {".MACRO", "MACRO"}, {".ENDM", "ENDM"},
      {".REPT", "REPT"}, {".ENDR", "ENDM"}, {".IF", "IF"}, {".ELSE", "ELSE"}, {".ENDIF", "ENDIF"},
      {".END", "END"}, {".GLOBAL", "DROP"}, {".GLOBL", "DROP"}, {".TEXT", "DROP"}, {".FILE", "DROP"},
      {".IDENT", "DROP"}, {".Z80", "DROP"}};
  const auto& m = d == TDialect::Pasmo ? kPasmo : d == TDialect::Z80asm ? kZ80asm : kGas;
  const auto it = m.find(u);
  if (it != m.end()) return it->second;
  // An unlisted dot word, say .ALIGN, is refused here; the empty answer below would say it is no
  // directive at all.
  if (d == TDialect::Gas && !u.empty() && u[0] == '.') return "REFUSE";
  return "";
}

const char* DialectName(TDialect d) {
  return d == TDialect::Pasmo ? "pasmo" : d == TDialect::Z80asm ? "z80asm" : "GNU as";
}

bool TevoReservedName(const std::string& n) {
  static const std::set<std::string> k = {"true", "TRUE", "false", "FALSE", "mexit", "pexit", "timestr",
                                          "TIMESTR", "bOnlyUse128KSNAVector"};
  // rfind at position 0 tests only the start. Case counts, hence the three spellings of Tevo, and
  // a short prefix catches longer words: zoom is reserved through zo.
  for (const char* prefix : {"zo", "Tevo", "tevo", "TEVO", "zx_custom", "pu8NEX", "u16NEX", "bTevo"})
    if (n.rfind(prefix, 0) == 0) return true;
  return k.count(n) > 0;
}

std::string KeywordCase(const std::string& word) {
  std::string lower = word;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string upper = Upper(word);
  // ld and LD come back as they are; mixed case such as Ld becomes LD.
  return word == lower || word == upper ? word : upper;
}

// Narrower than what Tokenize accepts as a name: a dot, ?, @ or $ fails here, as does an empty
// name.
bool PlainName(const std::string& n) {
  if (n.empty() || !(std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_')) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

}  // namespace tevo::convert
