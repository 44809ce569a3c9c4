/*
 * Turns the text of an SLD file into a TSld. The line endings of the whole text are checked and
 * stripped first, then the version record is read, then each later line is split at '|' and filed
 * by its type letter. Reading stops at the first fault, which goes into Error; records gathered
 * before it stay in the result, so Error has to be looked at first.
 */
#include "harness/SldReader.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace tevo::test {

namespace {

// Empty parts are kept, since the callers count fields: "a||b" gives three parts and an empty
// string gives one.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t k; (k = s.find(sep, from)) != std::string::npos; from = k + 1) out.push_back(s.substr(from, k - from));
  out.push_back(s.substr(from));
  return out;
}

// The whole string must be consumed, so "12x" fails; out is left untouched on failure.
bool Number(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

bool TSldLabel::Has(const std::string& trait) const {
  return std::find(Traits.begin(), Traits.end(), trait) != Traits.end();
}

TSld ReadSld(const std::string& text) {
  TSld sld;
  std::vector<std::string> lines = Split(text, '\n');
  // A final LF leaves an empty last part that would fail the CR check below.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::string& l : lines) {
    if (l.empty() || l.back() != '\r') {
      sld.Error = "a line not ended by CR LF: " + l;
      return sld;
    }
    l.pop_back();
  }
  if (lines.empty()) {
    sld.Error = "empty file";
    return sld;
  }
  const std::vector<std::string> version = Split(lines[0], '|');
  if (version.size() != 3 || !version[0].empty() || version[1] != "SLD.data.version" ||
      !Number(version[2], sld.Version) || sld.Version < 1) {
    sld.Error = "no version record first: " + lines[0];
    return sld;
  }
  for (size_t n = 1; n < lines.size(); ++n) {
    const std::vector<std::string> f = Split(lines[n], '|');
    // The header has five fields, so it must be recognised before the eight-field check rejects
    // it.
    if (f.size() == 5 && f[0].empty() && f[1].empty() && f[2] == "K" && f[3] == "KEYWORDS") {
      sld.Keywords = Split(f[4], ',');
      continue;
    }
    TSldRecord r;
    int defLine = 0;
    if (f.size() != 8 || f[6].size() != 1 || !Number(f[1], r.Line) || !Number(f[3], defLine) ||
        !Number(f[4], r.Page) || !Number(f[5], r.Value)) {
      sld.Error = "bad record: " + lines[n];
      return sld;
    }
    r.File = f[0];
    r.Data = f[7];
    switch (f[6][0]) {
      case 'Z': sld.Models.push_back(r.Data); break;
      case 'T':
        sld.Traces.push_back(r);
        // emplace keeps an existing entry, so the first record for a page and address wins.
        sld.FirstTrace.emplace(std::make_pair(r.Page, r.Value), r);
        break;
      case 'L': {
        const std::vector<std::string> parts = Split(r.Data, ',');
        if (parts.size() < 3) {
          sld.Error = "bad label data: " + lines[n];
          return sld;
        }
        TSldLabel label;
        // ",start,loop" becomes "start.loop": the dot is added only after earlier text.
        for (size_t k = 0; k < 3; ++k) {
          if (parts[k].empty()) continue;
          if (!label.Name.empty()) label.Name += '.';
          label.Name += parts[k];
        }
        label.Traits.assign(parts.begin() + 3, parts.end());
        label.At = r;
        sld.Labels.push_back(label);
        break;
      }
      case 'K': sld.Comments.push_back(r); break;
      default:
        sld.Error = "unknown record type: " + lines[n];
        return sld;
    }
  }
  return sld;
}

}  // namespace tevo::test
