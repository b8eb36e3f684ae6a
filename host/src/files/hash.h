// The one 64-bit hash of the host (FNV-1a): picture digests, text layout
// keys and fuzz traces. Fast and good enough for change detection and
// caches; not for anything an adversary chooses to collide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace host {

class Fnv1a {
 public:
  static constexpr std::uint64_t kOffset = 0xcbf29ce484222325ull;
  static constexpr std::uint64_t kPrime = 0x100000001b3ull;

  constexpr explicit Fnv1a(std::uint64_t start = kOffset) : hash_(start) {}

  constexpr void add_byte(unsigned char byte) { hash_ = (hash_ ^ byte) * kPrime; }
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) add_byte(bytes[i]);
  }
  void add(std::string_view text) { add(text.data(), text.size()); }
  // A plain value's bytes as they lie in memory.
  template <class T>
    requires std::is_trivially_copyable_v<T>
  void add_value(const T& value) {
    add(&value, sizeof value);
  }
  // A word's eight bytes, lowest first, whatever the machine's byte order.
  constexpr void add_word(std::uint64_t word) {
    for (std::size_t i = 0; i < sizeof word; ++i) add_byte(static_cast<unsigned char>(word >> (8 * i)));
  }
  constexpr std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_;
};

}  // namespace host
