// The list place's platform answers on Windows.
#include <windows.h>

#include <string>
#include <vector>

#include "compare/system/windows_text.h"
#include "startup/app_folder.h"

namespace mirvel {

bool FolderWritable(const std::string& folder) {
  std::wstring path;
  // Wide returns true on failure, so text that cannot be converted counts as not writable.
  if (folder.empty() || native::win::Wide(folder, path)) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // FILE_ADD_FILE shares its bit with FILE_WRITE_DATA, so without this test a writable plain file
  // would pass as a folder.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // AccessCheck fails on a descriptor without owner and group, so the DACL alone is not enough.
  const SECURITY_INFORMATION asked =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  // The first call has no buffer and only reports the size needed; a size still 0 means the
  // descriptor cannot be read.
  DWORD size = 0;
  ::GetFileSecurityW(path.c_str(), asked, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<unsigned char> descriptor(size);
  if (!::GetFileSecurityW(path.c_str(), asked, descriptor.data(), size, &size)) return false;
  // AccessCheck wants an impersonation token: the process's own, duplicated.
  HANDLE process_token = nullptr;
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process_token)) {
    return false;
  }
  const BOOL duplicated = ::DuplicateToken(process_token, SecurityImpersonation, &token);
  ::CloseHandle(process_token);
  if (!duplicated) return false;
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                             FILE_ALL_ACCESS};
  DWORD wanted = FILE_ADD_FILE;
  ::MapGenericMask(&wanted, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privileges_size = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  const BOOL checked = ::AccessCheck(descriptor.data(), token, wanted, &mapping, &privileges,
                                     &privileges_size, &granted, &allowed);
  ::CloseHandle(token);
  // checked says the call itself worked, allowed holds its answer.
  return checked && allowed;
}

std::string StateFolder() {
  // Without a buffer the length includes the terminator: 0 means unset, 1 means empty.
  const DWORD size = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (size <= 1) return {};
  std::wstring value(size, L'\0');
  // This call's length leaves the terminator out, so C:\A is sized 5 above and cut to 4 here.
  value.resize(::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), size));
  std::string folder;
  if (value.empty() || native::win::Utf8(value, folder)) return {};
  return AddSlash(folder) + "Mirvel" + kSeparator;
}

std::string PrivateTemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, folder);
  std::string text;
  // A result above MAX_PATH is the size needed, and the buffer then holds no path.
  if (n == 0 || n > MAX_PATH || native::win::Utf8(std::wstring_view(folder, n), text)) return {};
  return AddSlash(text) + "Mirvel" + kSeparator;
}

bool MakeOwnFolder(const std::string& folder) {
  std::wstring path;
  if (folder.empty() || native::win::Wide(folder, path)) return false;
  if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  // ERROR_ALREADY_EXISTS also comes back for a plain file or a link of that name, so what is there
  // is examined.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The folders get the per-user folder's inherited rights: LOCALAPPDATA is
// the user's own.
void MakePrivateFolders(const std::string& folder) {
  for (std::size_t end = folder.find(kSeparator); end != std::string::npos;
       end = folder.find(kSeparator, end + 1)) {
    std::wstring path;
    if (end > 0 && folder[end - 1] != ':' && !native::win::Wide(folder.substr(0, end), path)) {
      ::CreateDirectoryW(path.c_str(), nullptr);
    }
  }
}

}  // namespace mirvel
