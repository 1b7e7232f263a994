/*
 * Carries text between UTF-8, UTF-16 and code pages through the Windows conversion calls, and
 * turns Windows error codes into std::error_code values. Wide and Utf8 do the strict conversions;
 * ToCodePage and FromCodePage go through UTF-16 and build on them. Each conversion calls the
 * system twice, first to measure and then to fill a buffer of that size. Failures come back in the
 * category defined here, whose message text itself passes through Utf8.
 */
#include "compare/system/windows_text.h"

#include <windows.h>

namespace mirvel::native::win {
namespace {

class WindowsCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }

  // Falls back to the bare number when the system has no text for code or that text does not
  // convert, so a caller gets something to show.
  std::string message(int code) const override {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast;
    // IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are passed.
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide(text != nullptr ? text : L"", n);
    if (text != nullptr) ::LocalFree(text);
    // System messages end in a line break, which would split a line the message is put into.
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) {
      wide.pop_back();
    }
    std::string utf8;
    if (wide.empty() || Utf8(wide, utf8)) return "ошибка Windows " + std::to_string(code);
    return utf8;
  }

  // Lets callers compare an error with std::errc without knowing Windows codes; a code not named
  // here equals only its own condition in this category.
  std::error_condition default_error_condition(int code) const noexcept override {
    switch (code) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_BAD_NETPATH:
      case ERROR_BAD_NET_NAME:
      case ERROR_INVALID_DRIVE:
        return std::errc::no_such_file_or_directory;
      case ERROR_DIRECTORY:
        return std::errc::not_a_directory;
      case ERROR_ACCESS_DENIED:
        return std::errc::permission_denied;
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        return std::errc::device_or_resource_busy;
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS:
        return std::errc::file_exists;
      // What the strict conversions fail with on malformed text, and what ToCodePage returns for a
      // character that does not fit.
      case ERROR_NO_UNICODE_TRANSLATION:
        return std::errc::illegal_byte_sequence;
      case ERROR_FILENAME_EXCED_RANGE:
        return std::errc::filename_too_long;
      case ERROR_CANT_RESOLVE_FILENAME:
        return std::errc::too_many_symbolic_link_levels;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        return std::errc::no_space_on_device;
      case ERROR_NOT_ENOUGH_MEMORY:
      case ERROR_OUTOFMEMORY:
        return std::errc::not_enough_memory;
      case ERROR_INVALID_PARAMETER:
      case ERROR_INVALID_NAME:
        return std::errc::invalid_argument;
      case ERROR_NOT_READY:
        return std::errc::no_such_device;
      case ERROR_TOO_MANY_OPEN_FILES:
        return std::errc::too_many_files_open;
      default:
        return {code, *this};
    }
  }
};

}  // namespace

const std::error_category& Category() {
  // One object for the whole run: error categories compare by address.
  static const WindowsCategory category;
  return category;
}

std::error_code LastError() { return {static_cast<int>(::GetLastError()), Category()}; }

std::error_code Wide(std::string_view text, std::wstring& wide) {
  wide.clear();
  // The system call rejects a length of zero, so empty text must succeed here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The length is explicit, so n counts no terminator: the 4 bytes of U+1F600 give n = 2, a
  // surrogate pair.
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (n <= 0) return LastError();
  wide.resize(static_cast<std::size_t>(n));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n);
  return {};
}

std::error_code Utf8(std::wstring_view wide, std::string& text) {
  text.clear();
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr, 0,
                                      nullptr, nullptr);
  if (n <= 0) return LastError();
  text.resize(static_cast<std::size_t>(n));
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, text.data(), n, nullptr,
                        nullptr);
  return {};
}

// Clears out first, so text must not view out.
std::error_code ToCodePage(std::string_view text, unsigned code_page, std::string& out) {
  out.clear();
  if (text.empty()) return {};
  // For UTF-8 the system refuses both the best-fit flag and the lost pointer used below;
  // converting to UTF-16 serves only to check the text.
  if (code_page == CP_UTF8) {
    std::wstring check;
    if (const std::error_code error = Wide(text, check)) return error;
    out.assign(text);
    return {};
  }
  std::wstring wide;
  if (const std::error_code error = Wide(text, wide)) return error;
  const int size = static_cast<int>(wide.size());
  BOOL lost = FALSE;
  const int n = ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                      0, nullptr, &lost);
  if (n <= 0) return LastError();
  // Checked after measuring and before out grows, so a refused text leaves out empty.
  if (lost) return {ERROR_NO_UNICODE_TRANSLATION, Category()};
  out.resize(static_cast<std::size_t>(n));
  ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), n, nullptr,
                        &lost);
  return {};
}

std::error_code FromCodePage(std::string_view text, unsigned code_page, std::string& out) {
  if (text.empty()) {
    out.clear();
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int n = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (n <= 0) return LastError();
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n);
  return Utf8(wide, out);
}

}  // namespace mirvel::native::win
