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

// The query parameters a mail program is asked to fill in. Others go: some
// mail programs act on more (attach= attaches a file of the learner's).
bool KeptMailParameter(const std::string& sName) {
  const auto hex = [](char c) -> int {
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= '0' && c <= '9') return c - '0';
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  // The name percent-decoded, in lower case.
  std::string name;
  for (size_t i = 0; i < sName.size(); ++i) {
    if (sName[i] == '%' && i + 2 < sName.size() && hex(sName[i + 1]) >= 0 && hex(sName[i + 2]) >= 0) {
      name += char(hex(sName[i + 1]) * 16 + hex(sName[i + 2]));
      i += 2;
    } else {
      name += sName[i];
    }
  }
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name == "to" || name == "cc" || name == "bcc" || name == "subject" || name == "body";
}

// The address and the kept parameters, as given and in their order; the
// fragment goes with the rest, as mail addresses have no use for one.
std::string MailtoToOpen(const std::string& sURL) {
  const std::string url = sURL.substr(0, sURL.find('#'));
  const size_t query = url.find('?');
  std::string kept = url.substr(0, query);
  if (query != std::string::npos) {
    char sep = '?';
    for (size_t start = query + 1; start <= url.size();) {
      const size_t end = std::min(url.find('&', start), url.size());
      const std::string param = url.substr(start, end - start);
      if (KeptMailParameter(param.substr(0, param.find('=')))) kept += sep + param, sep = '&';
      start = end + 1;
    }
  }
  return kept.size() > 7 ? kept : std::string();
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
  if (StartsWithNoCase(url, "mailto:")) return MailtoToOpen(url);
  if (StartsWithNoCase(url, "www.")) return "http://" + url;
  return std::string();
}
