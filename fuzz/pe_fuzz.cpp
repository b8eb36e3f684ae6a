// The Windows-module (.gau) loader's checks on arbitrary bytes, natively:
// the headers read, the image copied, relocated to another base, its
// imports bound and its TLS directory read, exactly as the 32-bit panel
// does before it runs any module code. Whatever the bytes, the result is
// an image whose entry point, TLS callbacks, index slot and TLS block lie
// where the loader may use them, or one host::Error naming the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/error.h"
#include "modules/pe/pe_layout.h"

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "pe_fuzz finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Larger images are refused or loaded by the same checks; zeroing them per
// input would only slow the fuzzer.
constexpr std::uint32_t kLargestImageTried = 16u << 20;

void check_plan(const host::pe::Layout& layout, const host::pe::TlsPlan& tls) {
  const std::uint64_t size = layout.image_size();
  if (layout.entry_point() && !layout.holds_code(layout.entry_point())) finding("entry point outside the code");
  for (const std::uint32_t callback : tls.callbacks)
    if (!layout.holds_code(callback)) finding("TLS callback outside the code");
  if (!tls.present) return;
  if (std::uint64_t(tls.index_rva) + 4 > size) finding("TLS index slot outside the image");
  if (std::uint64_t(tls.template_rva) + tls.template_size > size) finding("TLS template outside the image");
  if (std::uint64_t(tls.template_size) + tls.zero_fill > size) finding("TLS block larger than the image");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  try {
    const host::pe::Layout layout(file, "fuzz.gau");
    if (layout.image_size() > kLargestImageTried) return 0;
    std::vector<std::uint8_t> image(layout.image_size());
    // Moved by 16 MiB where the file allows it, as when its base is taken.
    const std::uint32_t base = layout.image_base() + (layout.relocations_stripped() ? 0 : 0x01000000u);
    const auto resolve = [](const std::string&, const std::string& name) -> std::optional<std::uint32_t> {
      if (name.empty()) return std::nullopt;
      return 0x7000'0000u + static_cast<std::uint32_t>(name.size());
    };
    check_plan(layout, host::pe::prepare_image(layout, file, image, base, resolve));
  } catch (const host::Error& e) {
    const std::string what = e.what();
    if (!what.starts_with("fuzz.gau: ")) finding("message without the file's name: " + what);
    if (what.find('\n') != std::string::npos) finding("message of more than one line");
  } catch (const std::exception& e) {
    finding(std::string("not the host's message: ") + e.what());
  }
  return 0;
}
