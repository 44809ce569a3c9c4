// The list of output formats: one line per format module.
#include "output/Formats.h"

namespace tevo {

// Each in its format's module.
void RegisterPlainFormats(TFormatRegistry& r);       // plain/PlainFormats.cpp
void RegisterSourceCodeFormats(TFormatRegistry& r);  // plain/SourceCode.cpp
void RegisterTapeFormats(TFormatRegistry& r);        // tape/Tape.cpp
void RegisterSnapshotFormats(TFormatRegistry& r);    // snapshot/Snapshots.cpp (SZX, Z80)
void RegisterSnaFormat(TFormatRegistry& r);          // snapshot/SNA.cpp
void RegisterNexFormat(TFormatRegistry& r);          // nex/NEX.cpp
void RegisterCpmFormat(TFormatRegistry& r);          // cpm/CpmDrive.cpp
void RegisterSymbolFormats(TFormatRegistry& r);      // symbols/SymbolWriters.cpp
void RegisterFileOperations(TFormatRegistry& r);     // files/FileOperations.cpp
void RegisterSldFormat(TFormatRegistry& r);          // symbols/Sld.cpp

void RegisterOutputFormats(TFormatRegistry& r) {
  RegisterPlainFormats(r);
  RegisterSourceCodeFormats(r);
  RegisterTapeFormats(r);
  RegisterSnapshotFormats(r);
  RegisterSnaFormat(r);
  RegisterNexFormat(r);
  RegisterCpmFormat(r);
  RegisterSymbolFormats(r);
  RegisterFileOperations(r);
  RegisterSldFormat(r);
}

}  // namespace tevo
