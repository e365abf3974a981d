// SPDX-License-Identifier: MIT
#pragma once
// One line of the benchmark summary, printed as a tab-separated "ROW" line that scripts/bench.sh
// collects into its table.

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace quillbox::bench {

inline std::string fixed(double value, int digits = 2) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// `ratio` is value / baseline (NaN: none); `pass` absent when the row only informs.
inline void report_row(const std::string& measure, const std::string& value, const std::string& baseline, double ratio,
                       const std::string& target, std::optional<bool> pass) {
  std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\n", measure.c_str(), value.c_str(),
              baseline.empty() ? "-" : baseline.c_str(), std::isnan(ratio) ? "-" : fixed(ratio, 2).c_str(),
              target.empty() ? "-" : target.c_str(), !pass ? "info" : (*pass ? "PASS" : "FAIL"));
  std::fflush(stdout);
}

}  // namespace quillbox::bench
