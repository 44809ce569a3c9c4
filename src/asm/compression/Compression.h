// In-image compression (TEVOCOMPRESS): after assembly a range of the memory
// image is packed into a stream of literals, runs and back-references, the
// range is cleared, and a self-extracting block (a short start sequence, the
// stream and a decompressor) is written at a work address. Run on the
// target, the block unpacks the data to where it came from and jumps to the
// execution address.
//
// The stream and the block are built by pure functions over bytes, so they
// can be checked on their own; TCompression reads and rewrites the image and
// holds the one cell that outlives a compression: where the last block ended,
// which is where a TEVOCOMPRESS statement continues assembly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "asm/StatementEnv.h"
#include "driver/Hooks.h"

namespace tevo {

class TStatementTable;

// Stream items: a literal is any other byte; $AA b n is n copies of b; $AB lo
// hi n copies n bytes from the unpacked data at hi*256+lo; $AB 0 0 ends it.
// A count of 0 means 256.
constexpr uint8_t kRunMark = 0xAA;
constexpr uint8_t kRefMark = 0xAB;
constexpr uint32_t kMaxMatch = 256;
constexpr uint32_t kMinMatch = 5;       // shorter matches are not worth a back-reference
constexpr size_t kMaxStreamSize = 129001;

// The TEVOCOMPRESS parameters, by index into TCompressRequest::Param.
enum TCompressParam : int { cpStart, cpEnd, cpExec, cpWork, cpOptions };

// How the longest earlier match is found. Both give the same stream; the
// plain scan over every earlier position is the reference for the other.
enum TMatchSearch : uint8_t { msHashChains, msPlainScan };

// The stream for the n bytes that sit at addresses base, base + 1, ...;
// back-references name those addresses. Always ends with the end item.
std::vector<uint8_t> PackBytes(const uint8_t* data, size_t n, uint32_t base,
                               TMatchSearch search = msHashChains);

enum TBlockLayout : uint8_t {
  blDirect,      // DI; JP decompressor; stream; decompressor
  blRelocating,  // a mover takes stream and decompressor to the top of memory first
};

// A block as written at the work address.
struct TCompressedBlock {
  TBlockLayout Layout = blDirect;
  std::vector<uint8_t> Bytes;
  uint32_t DecompressorAt = 0;  // offset of the decompressor in Bytes
  // The block lies below 0x10000 and, when run, neither the mover nor the
  // unpacking overwrites a byte that is still to be read or executed.
  bool bRunnable = false;
};

// Builds the block for a stream and the request's addresses (already checked
// to lie within 64K).
TCompressedBlock BuildBlock(const std::vector<uint8_t>& stream, const TCompressRequest& request);

class TCompression {
 public:
  explicit TCompression(const TStatementEnv& env) : env_(env) {}
  // Enters this family's keywords in the statement dispatch table.
  void Register(TStatementTable& table);
  TCompression(const TCompression&) = delete;
  TCompression& operator=(const TCompression&) = delete;

  // TEVOCOMPRESS start, end, destination [, work [, options]]: records the
  // request for the pass driver and continues at the result cell.
  void Directive();

  // Packs the request's range of the image, clears it and writes the block;
  // the result cell becomes the address after the block. A block that could
  // not run, or that would cover assembled bytes outside the range (here, or
  // at run time after the move to the top of memory), is not written, and the
  // passes that follow report it.
  void Compress(const TCompressRequest& request);

  void BeginRun() { bPlacedThisRun_ = false; }
  int32_t ResultCell() const { return resultCell_; }
  void SetResultCell(int32_t address) { resultCell_ = address; }

 private:
  TStatementEnv env_;
  int32_t resultCell_ = 0;  // kept from run to run, as the statement reads it
  bool bNotRunnable_ = false;  // the last compression could not plant a working block
  bool bPlacedThisRun_ = false;  // the result cell holds this run's block end
};

// The pass driver's view of the compressor.
class TCompressorHook final : public ICompressor {
 public:
  explicit TCompressorHook(TCompression& c) : c_(c) {}
  void BeginRun() override { c_.BeginRun(); }
  void SetResultCell(int32_t address) override { c_.SetResultCell(address); }
  void Compress(const TCompressRequest& request) override { c_.Compress(request); }

 private:
  TCompression& c_;
};

}  // namespace tevo
