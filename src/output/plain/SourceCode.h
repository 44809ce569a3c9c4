// Source-code outputs: a range of the image as a Pascal unit holding a
// constant byte array, or as a C header holding an array of 8-, 16- or 32-bit
// elements. Pure text builders; the writers that SourceCode.cpp registers
// (with the keywords' readers) gather the bytes and save.
#pragma once
#include <cstdint>
#include <string>

#include "output/Common.h"

namespace tevo {

// True when the entry's range can be written: Start and Length, read as
// signed numbers, are not negative and Length is at least 1. Otherwise the
// file is still written, with a comment line in place of the data.
bool SourceCodeRangeValid(const TFILE_Def& e);

// The Pascal unit of entry e (FileName, UnitName, UnitVarName, Comment,
// Start, Length); bytes holds the Length bytes from Start when the range is valid.
std::string PascalUnitText(const TFILE_Def& e, const std::string& bytes);

// The C header of entry e (as above, and the element width Param2; a width
// other than 1, 2 or 4 counts as 1). When Length is not a multiple of the
// width, the array declares the rounded-up count and the last element holds
// the remaining bytes with zero bytes above them: no byte of the range is
// dropped and no byte beyond it is read.
std::string CHeaderText(const TFILE_Def& e, const std::string& bytes);

// A text between double quotes with a backslash before every double quote
// and every backslash.
std::string QuotedText(const std::string& text);

}  // namespace tevo
