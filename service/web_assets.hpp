// The files of the web page, compiled into the program (see web/embed.cmake).
#pragma once

#include <span>
#include <string_view>

namespace tk {

struct WebAsset {
  const char* path;  // "/index.html"
  const char* type;  // Content-Type
  std::string_view body;
};

std::span<const WebAsset> web_assets();

}  // namespace tk
