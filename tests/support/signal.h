// Measurements of rendered sound for tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

// Frequency of a tone from the upward crossings of its middle level,
// interpolated between samples, over the last `seconds` of the samples (0: all
// of them). 0 when the signal spans less than `minimumSwing` (no tone).
inline double ToneFrequency(const std::vector<int16_t>& samples, double rate, double seconds = 0,
                            int minimumSwing = 100) {
  size_t from = 0;
  if (seconds > 0) {
    const size_t window = static_cast<size_t>(rate * seconds);
    if (samples.size() < window) return 0;
    from = samples.size() - window;
  }
  int low = 32767, high = -32768;
  for (size_t i = from; i < samples.size(); ++i) {
    low = std::min<int>(low, samples[i]);
    high = std::max<int>(high, samples[i]);
  }
  if (high - low < minimumSwing) return 0;
  const double mid = (low + high) / 2.0;
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < samples.size(); ++i) {
    if (samples[i - 1] < mid && samples[i] >= mid) {
      const double t = static_cast<double>(i - 1) + (mid - samples[i - 1]) / (samples[i] - samples[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}
