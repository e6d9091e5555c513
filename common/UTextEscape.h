// Text that may come from a movie (addresses, names, what the loader read),
// made safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

// The text with every character a terminal would act on written out
// instead: control characters (U+0000 to U+001F, U+007F) as \xNN, the
// C1 controls (U+0080 to U+009F, which some terminals take for ESC
// sequences) as \u{NN}, and each byte that is not part of well-formed
// UTF-8 as \xNN, all hexadecimal in lower case. Everything else, a
// backslash included, stays as it is.
std::string EscapeForTerminal(std::string_view s);
