// Reads a fuzzer's bytes as a stream of small fields. Past the end every
// read gives zeros, so any input, however short, is a complete program.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }

  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }

  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{byte()} << (8 * i);
    return v;
  }

  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  std::uint64_t u64() { return std::uint64_t{u32()} | std::uint64_t{u32()} << 32; }

  // A selector byte below 0xC0 picks a value from the table of awkward
  // numbers; anything else takes the next eight bytes as a raw double.
  double number() {
    const std::uint8_t selector = byte();
    if (selector < 0xC0) return special_number(selector);
    const std::uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  // Up to `max` bytes, the length taken from the input.
  std::string bytes(std::size_t max) {
    std::size_t n = u16() % (max + 1);
    std::string s;
    while (n-- && !empty()) s.push_back(static_cast<char>(byte()));
    return s;
  }

  static double special_number(std::uint8_t selector) {
    using L = std::numeric_limits<double>;
    static const double table[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, -0.5,
        L::quiet_NaN(), -L::quiet_NaN(), L::signaling_NaN(), L::infinity(), -L::infinity(),
        1e308, -1e308, L::max(), -L::max(), L::min(), -L::min(), L::denorm_min(), -L::denorm_min(),
        L::epsilon(),
        // integer and word edges
        2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 4294967295.0, 4294967296.0,
        9007199254740993.0, 1e10, -1e10, 1e19, -1e19, 3.4028235e38, 3.5e38, -3.5e38, 1e-40,
        // angles and wrap points
        90.0, -90.0, 180.0, -180.0, 359.0, 359.5, 360.0, 361.0, 720.0, -360.0, 1e6,
        // thresholds the instruments test
        110.95, 111.0, 108.1, 4096.0, 8192.0, 12288.0, 16384.0, 16383.0, 5.0, 4.9, 2.0, 3.0,
        1013.2, 29.92, 0.35, 2500.0, 41000.0, -600.0, 99999.0, 100000.0, 1e5, 1e-5,
    };
    constexpr std::size_t n = sizeof table / sizeof table[0];
    return table[selector % n];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace fuzz
