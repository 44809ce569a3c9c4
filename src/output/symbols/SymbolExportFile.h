// Saving the text files of the symbol, map and listing writers: lines joined
// with CR LF after each one, written in one piece into a file placed against
// the working folder, with missing folders created. A failed save never
// leaves a partly written file behind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tevo {

class TWriterEnv;

// Every line followed by CR LF (an empty list gives no bytes).
std::string JoinTextLines(const std::vector<std::string>& lines);

// The value in upper-case hexadecimal with at least minDigits digits.
std::string HexText(uint32_t value, int minDigits);

// Writes bytes to the file as every writer does (TWriterEnv::WriteFile): a
// relative name is taken against the working folder, missing folders are
// created, and a failure leaves any earlier file as it was and throws
// THostIoError naming the file and the system's reason.
void SaveTextFile(const TWriterEnv& env, const std::string& fileName, const std::string& bytes);

}  // namespace tevo
