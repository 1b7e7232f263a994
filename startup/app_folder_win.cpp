// The application folder's rules that Windows answers its own way.
#include <vector>

#include <windows.h>

#include "compare/windows_text.h"
#include "startup/app_folder.h"
#include "startup/app_folder_platform.h"

namespace mirvel {

void MakeFolders(const std::string& folder) {
  std::wstring path;
  if (native::win::LongPath(folder, path)) return;
  // \\?\C:\ or \\?\UNC\server\share\ exists or nothing below it can be made.
  std::size_t at = path.rfind(L"\\\\?\\UNC\\", 0) == 0 ? path.find(L'\\', path.find(L'\\', 8) + 1)
                                                      : 6;
  while (at != std::wstring::npos) {
    at = path.find(L'\\', at + 1);
    ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
}

// Asks the folder's security descriptor whether this process's token may add
// a file; nothing is written to find out.
bool FolderWritable(const std::string& folder) {
  std::wstring path;
  if (folder.empty() || native::win::LongPath(folder, path)) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  constexpr SECURITY_INFORMATION kWhat =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  ::GetFileSecurityW(path.c_str(), kWhat, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<unsigned char> descriptor(size);
  if (!::GetFileSecurityW(path.c_str(), kWhat, descriptor.data(), size, &size)) return false;

  HANDLE process_token = nullptr;
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(),
                          TOKEN_IMPERSONATE | TOKEN_QUERY | TOKEN_DUPLICATE | STANDARD_RIGHTS_READ,
                          &process_token)) {
    return false;
  }
  const BOOL duplicated = ::DuplicateToken(process_token, SecurityImpersonation, &token);
  ::CloseHandle(process_token);
  if (!duplicated) return false;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  DWORD wanted = FILE_ADD_FILE;
  ::MapGenericMask(&wanted, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privileges_size = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  const BOOL asked = ::AccessCheck(descriptor.data(), token, wanted, &mapping, &privileges,
                                   &privileges_size, &granted, &allowed);
  ::CloseHandle(token);
  return asked && allowed;
}

// %LOCALAPPDATA%\Mirvel\.
std::string StateFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  return AddSlash(native::win::Utf8(std::wstring_view(buffer, n))) + "Mirvel\\";
}

}  // namespace mirvel
