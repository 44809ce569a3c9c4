// The symbol file of EXPORT_SYM: one line per symbol in creation order, the
// kinds and value style chosen by an option word, or one of two compact forms
// (an address list and a comma list of variables), optionally sorted and
// followed by a list of the labels that were never referenced.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tevo {

class TWriterEnv;
struct TRec;

// Bits of the option word.
enum TSymExportOption : uint32_t {
  seValueStyle = 0x10003,      // which of the eight value-line styles
  seIntegers = 0x4,            // integer values of variables and fixed values
  seFloats = 0x8,
  seStrings = 0x10,
  seLocalLabels = 0x20,        // labels whose names contain "."
  seSegments = 0x40,
  seGlobalLabels = 0x80,       // labels whose names contain no "."
  seOtherVariables = 0x100,    // variables without an integer, float or string value
  seMacros = 0x200,            // macros, aliases and user functions
  seTevoAP = 0x400,            // keep names beginning with "TevoAP_"
  seUnrefPredefined = 0x1000,  // also predefined symbols never referenced
  seCommaList = 0x2000,
  seAddressList = 0x4000,      // also removes lines of an address already listed
  seSorted = 0x8000,
  seWideHex = 0x20000,         // 8 hexadecimal digits in value lines
  seUnreferenced = 0x100000,   // append the unreferenced-labels section
};

// The lines of a symbol file for the option word.
std::vector<std::string> BuildSymbolLines(const TWriterEnv& env, uint32_t options);

// The EXPORT_SYM output: builds the lines and, when the name is not empty,
// saves them (folders created). A failure to save throws THostIoError.
void WriteSymbolFile(const TWriterEnv& env, const std::string& fileName, uint32_t options);

// Pieces of a symbol line, shared with the tests.
// The name cut to maxLen characters (at least 1), one space, then spaces up to 32 characters.
std::string SymbolNameField(const std::string& name, int32_t maxLen);
// The kind text of an unknown-symbol line ("Undef", "var int", ...).
std::string SymbolKindText(const TRec& rec);
// A float in the shortest general decimal form that reads back as the same value.
std::string ShortestFloatText(long double value);

}  // namespace tevo
