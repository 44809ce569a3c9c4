// A reader of SLD debugging files as the debugger reads them: the version
// record first, the keyword header, the memory model, the trace records
// (an address maps to the first one naming it), the labels (module, main and
// local part joined with dots) and the keyword comments.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tevo::test {

struct TSldRecord {
  std::string File;
  int Line = 0;
  int Page = 0;
  int Value = 0;
  std::string Data;
};

struct TSldLabel {
  std::string Name;  // module.main.local, empty parts left out
  std::vector<std::string> Traits;
  TSldRecord At;
  bool Has(const std::string& trait) const;
};

struct TSld {
  std::string Error;  // empty when the file reads
  int Version = 0;
  std::vector<std::string> Keywords;  // of the keyword header
  std::vector<std::string> Models;    // data of each Z record
  std::vector<TSldRecord> Traces;
  std::map<std::pair<int, int>, TSldRecord> FirstTrace;  // (page, address) -> first T record
  std::vector<TSldLabel> Labels;
  std::vector<TSldRecord> Comments;  // K records after the header
};

TSld ReadSld(const std::string& text);

}  // namespace tevo::test
