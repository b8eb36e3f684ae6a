// The workbench page's files, built into the program so that it needs no
// files at run time and fetches nothing from elsewhere.
#pragma once

#include <string_view>

namespace host::serve {

struct WebAsset {
  std::string_view path;  // "/index.html"
  std::string_view content_type;
  std::string_view body;
};

const WebAsset* find_web_asset(std::string_view path);

}  // namespace host::serve
