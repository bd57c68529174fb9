// Reads the machine dump that vexa-headless --dump-state writes.
#pragma once
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run.h"

struct MachineDump {
  std::map<std::string, std::string> values;

  bool Has(const std::string& name) const { return values.count(name) != 0; }
  // A value read as a hexadecimal or decimal number (base as given).
  long Number(const std::string& name, int base = 16) const {
    auto it = values.find(name);
    return it == values.end() ? -1 : std::stol(it->second, nullptr, base);
  }
  std::vector<uint8_t> Bytes(const std::string& name) const {
    std::vector<uint8_t> bytes;
    auto it = values.find(name);
    if (it == values.end()) return bytes;
    const std::string& hex = it->second;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
  }
};

inline MachineDump ReadMachineDump(const std::string& fileName) {
  MachineDump dump;
  std::ifstream in(fileName);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) dump.values[line.substr(0, space)] = line.substr(space + 1);
  }
  return dump;
}
