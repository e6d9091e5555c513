#include "player/UPlatform.h"

#include <algorithm>
#include <cctype>

namespace {

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::string URLToOpen(const std::string& sURL) {
  // Surrounding blanks are common in hand-typed addresses; anything inside
  // that is not a visible character makes the address unusable.
  const auto notBlank = [](unsigned char c) { return c != ' ' && c != '\t'; };
  auto first = std::find_if(sURL.begin(), sURL.end(), notBlank);
  auto last = std::find_if(sURL.rbegin(), sURL.rend(), notBlank).base();
  if (first >= last) return std::string();
  std::string url(first, last);
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7F) return std::string();
  if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
    const size_t hostStart = url.find("//") + 2;
    return hostStart < url.size() ? url : std::string();
  }
  if (StartsWithNoCase(url, "mailto:")) return url.size() > 7 ? url : std::string();
  if (StartsWithNoCase(url, "www.")) return "http://" + url;
  return std::string();
}
