// The selection rule's cases, rule_cases.txt, which the build embeds as
// rule_cases_text: parsed here for the module tests, the judge of renders
// and the Windows harness, each of which holds the plugin or itself to them.
#pragma once

#include "rule_cases_text.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tovric_test {

struct RuleCase {
  long rand_max = 0; // the generator's RAND_MAX it holds for; 0: any
  enum class Draw { value, max, any } draw_kind = Draw::value;
  long draw = 0; // rand()'s value, for Draw::value
  uint32_t probability = 0;
  int input = 0; // 1 or 2
  std::string name;
  int line = 0;
};

struct RuleTable {
  std::vector<RuleCase> rows;
  std::string error; // empty when every line read
};

namespace rule_cases_detail {

inline bool number(const std::string& word, int base, unsigned long max,
                   unsigned long& value) {
  if (word.empty() || word[0] == '-' || word[0] == '+') {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  value = std::strtoul(word.c_str(), &end, base);
  return errno == 0 && *end == '\0' && value <= max;
}

} // namespace rule_cases_detail

// Every row of TEXT; the first line that is no row stops the reading, and
// ERROR names it. A table without rows is an error too.
inline RuleTable read_rule_cases(const char* text) {
  using rule_cases_detail::number;
  RuleTable table;
  int line_number = 0;
  for (const char* at = text; *at != '\0' && table.error.empty();) {
    const char* end = at;
    while (*end != '\0' && *end != '\n') {
      ++end;
    }
    const std::string line(at, end);
    at = *end == '\0' ? end : end + 1;
    ++line_number;
    std::vector<std::string> words;
    size_t i = 0;
    while (words.size() < 4) {
      i = line.find_first_not_of(" \t\r", i);
      if (i == std::string::npos) {
        break;
      }
      const size_t stop = line.find_first_of(" \t\r", i);
      words.push_back(line.substr(i, stop - i));
      i = stop;
    }
    if (words.empty() || words[0][0] == '#') {
      continue;
    }
    RuleCase row;
    row.line = line_number;
    const size_t name = i == std::string::npos
                            ? std::string::npos
                            : line.find_first_not_of(" \t\r", i);
    if (name != std::string::npos) {
      row.name = line.substr(name, line.find_last_not_of(" \t\r") + 1 - name);
    }
    unsigned long value = 0;
    const char* fault = nullptr;
    if (words.size() < 4 || row.name.empty()) {
      fault = "five columns: rand_max draw probability input case";
    } else if (words[0] != "any" &&
               !(number(words[0], 10, 0x7fffffffu, value) &&
                 (row.rand_max = static_cast<long>(value)) > 0)) {
      fault = "rand_max is any or a positive number";
    } else if (words[1] == "any" || words[1] == "max") {
      row.draw_kind =
          words[1] == "any" ? RuleCase::Draw::any : RuleCase::Draw::max;
    } else if (!number(words[1], 10, 0x7fffffffu, value) ||
               (row.rand_max > 0 && static_cast<long>(value) > row.rand_max)) {
      fault = "draw is any, max or a value of rand() up to rand_max";
    } else {
      row.draw = static_cast<long>(value);
    }
    if (fault == nullptr) {
      if (words[2].size() != 8 || !number(words[2], 16, 0xffffffffu, value)) {
        fault = "probability is the sample's 32 bits, 8 hex digits";
      } else {
        row.probability = static_cast<uint32_t>(value);
      }
    }
    if (fault == nullptr && words[3] != "1" && words[3] != "2") {
      fault = "input is 1 or 2";
    }
    if (fault != nullptr) {
      char message[64];
      std::snprintf(message, sizeof message, "line %d: ", line_number);
      table.error = message + std::string(fault) + ": " + line;
      break;
    }
    row.input = words[3] == "1" ? 1 : 2;
    table.rows.push_back(row);
  }
  if (table.error.empty() && table.rows.empty()) {
    table.error = "no cases";
  }
  return table;
}

// The table as the build embedded it.
inline const RuleTable& rule_table() {
  static const RuleTable table = read_rule_cases(rule_cases_text);
  return table;
}

// Whether ROW holds for a generator of RAND_MAX.
inline bool holds_for(const RuleCase& row, long rand_max) {
  return row.rand_max == 0 || row.rand_max == rand_max;
}

// The values of rand() that ROW names for a generator of RAND_MAX: for any
// draw, both ends, their neighbours and the middle.
inline std::vector<long> draws_of(const RuleCase& row, long rand_max) {
  switch (row.draw_kind) {
  case RuleCase::Draw::any:
    return {0, 1, rand_max / 2, rand_max - 1, rand_max};
  case RuleCase::Draw::max:
    return {rand_max};
  case RuleCase::Draw::value:
    break;
  }
  return {row.draw};
}

} // namespace tovric_test
