// Text at the edge of the Windows API: UTF-8 inside, UTF-16 and the ANSI code
// page outside, and the system's reasons in the user's language.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace mirvel::native::win {

// Windows error codes (GetLastError); messages from FormatMessageW in UTF-8,
// the common ones equivalent to their std::errc.
const std::error_category& Category();
// GetLastError() in that category.
std::error_code LastError();

// UTF-8 to UTF-16 and back, the one converter of the Windows builds. Each
// refuses text that is not well formed (bytes that are not UTF-8, a lone
// surrogate) with errc::illegal_byte_sequence and leaves its output empty:
// nothing is ever replaced, so a converted path names what was given.
std::error_code Wide(std::string_view text, std::wstring& wide);
std::error_code Utf8(std::wstring_view wide, std::string& text);

// A path in the \\?\ form that the W functions take whatever its length.
std::error_code LongPath(const std::string& path, std::wstring& out);

// UTF-8 to code page and back. A character the code page cannot hold exactly
// fails with errc::illegal_byte_sequence: nothing is replaced by "?" or a
// look-alike.
std::error_code ToCodePage(std::string_view text, unsigned code_page, std::string& out);
std::error_code FromCodePage(std::string_view text, unsigned code_page, std::string& out);

}  // namespace mirvel::native::win
