// Writing output files: where a recorded name is opened, the creation of
// missing output folders, and writes that either succeed whole or leave the
// file as it was (platform/ReplaceFile.h). Shared by every writer.
#pragma once
#include <cstdint>
#include <string>

namespace tevo {

// The path to open for a recorded output name: relative names are taken
// against the run's working folder, workDir.
std::string OutputPath(const std::string& workDir, const std::string& name);

// Creates every missing folder on the way to the file; failures are ignored
// (the file creation that follows reports them).
void ForceOutputFolder(const std::string& workDir, const std::string& name);

// Creates the file with the bytes, or replaces an existing one (through a
// symbolic link: its target). On failure the old file is kept as it was and
// the system's reason returned; "" on success.
std::string WriteWholeFile(const std::string& path, const std::string& bytes);

// WriteWholeFile for a recorded name; a failure throws THostIoError.
void WriteOutputFile(const std::string& workDir, const std::string& name, const std::string& bytes);

// Writes the bytes at a byte offset into an existing file, keeping the rest
// of it (a failure keeps all of it); a missing file or any other failure
// throws THostIoError.
void InsertIntoOutputFile(const std::string& workDir, const std::string& name, uint64_t offset,
                          const std::string& bytes);

}  // namespace tevo
