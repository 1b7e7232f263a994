// The list file's folder on Windows: AccessCheck of the folder's security
// descriptor, %LOCALAPPDATA%\Mirvel\.
#include <windows.h>

#include <vector>

#include "compare/windows_text.h"
#include "startup/app_folder.h"

namespace mirvel {
namespace {

std::wstring Wide(const std::string& text) {
  std::wstring wide;
  native::win::Wide(text, wide);
  return wide;
}

}  // namespace

bool FolderWritable(const std::string& folder) {
  if (folder.empty()) return false;
  const std::wstring path = Wide(folder);
  const SECURITY_INFORMATION wanted =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  GetFileSecurityW(path.c_str(), wanted, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<BYTE> descriptor(size);
  if (!GetFileSecurityW(path.c_str(), wanted, descriptor.data(), size, &size)) return false;
  HANDLE process_token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_IMPERSONATE | TOKEN_QUERY | TOKEN_DUPLICATE | STANDARD_RIGHTS_READ,
                        &process_token)) {
    return false;
  }
  HANDLE token = nullptr;
  const bool duplicated = DuplicateToken(process_token, SecurityImpersonation, &token);
  CloseHandle(process_token);
  if (!duplicated) return false;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  DWORD access = FILE_ADD_FILE;
  MapGenericMask(&access, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privileges_size = sizeof(privileges);
  DWORD granted = 0;
  BOOL allowed = FALSE;
  const BOOL checked = AccessCheck(descriptor.data(), token, access, &mapping, &privileges,
                                   &privileges_size, &granted, &allowed);
  CloseHandle(token);
  // A read-only folder attribute does not stop files being made in it.
  return checked && allowed;
}

std::string StateFolder() {
  wchar_t local[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::wstring folder(local, n);
  if (folder.back() != L'\\') folder += L'\\';
  return native::win::Utf8(folder + L"Mirvel\\");
}

std::string WindowListFolder(const std::string& app_folder) {
  const std::string state = StateFolder();
  const std::string folder = ListPlace(app_folder, FolderWritable(app_folder), state);
  if (folder == state) CreateDirectoryW(Wide(folder).c_str(), nullptr);
  return folder;
}

}  // namespace mirvel
