#include <windows.h>

#include <array>
#include <string>

#include "app/places/explorer_menu.h"
#include "fsquery/call_faults.h"
#include "fsquery/win_path.h"

namespace fenmarrow {
namespace {

// An open registry key, closed with RegCloseKey.
class ScopedKey {
 public:
  ScopedKey() = default;
  ~ScopedKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  HKEY* receive() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

const std::array<std::u16string_view, 2> kKeys = {kFolderMenuKey, kBackgroundMenuKey};

// The system's own words for an error, on one line.
std::u16string SystemMessage(LSTATUS error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string message;
  if (length != 0 && text != nullptr) {
    message.assign(reinterpret_cast<const char16_t*>(text), length);
    while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r' ||
                                message.back() == u' ' || message.back() == u'.')) {
      message.pop_back();
    }
  }
  LocalFree(text);
  return message + u" (" + std::u16string(Native(std::to_wstring(error))) + u")";
}

MenuChange Refused(std::u16string_view key, LSTATUS error) {
  return {false, std::u16string(key), SystemMessage(error)};
}

LSTATUS SetText(HKEY key, const wchar_t* name, std::u16string_view text) {
  if (const std::uint32_t injected = TakeCallFailure(FaultyCall::kRegSetValue)) {
    return static_cast<LSTATUS>(injected);
  }
  const std::wstring value = Wide(text);
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Opens or makes `name` under `parent`. A policy, a hive loaded read-only
// or a key marked for deletion answer an error, which is returned.
LSTATUS CreateKey(HKEY parent, const std::wstring& name, REGSAM access, ScopedKey& key) {
  if (const std::uint32_t injected = TakeCallFailure(FaultyCall::kRegCreateKey)) {
    return static_cast<LSTATUS>(injected);
  }
  return RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                         key.receive(), nullptr);
}

// Makes `path` under HKCU with its label, icon and command.
LSTATUS MakeKey(std::u16string_view path, std::u16string_view exe, std::u16string_view label) {
  ScopedKey key;
  LSTATUS result =
      CreateKey(HKEY_CURRENT_USER, Wide(path), KEY_SET_VALUE | KEY_CREATE_SUB_KEY, key);
  if (result != ERROR_SUCCESS) return result;
  if ((result = SetText(key.get(), nullptr, label)) != ERROR_SUCCESS) return result;
  if ((result = SetText(key.get(), L"Icon", ExplorerMenuIcon(exe))) != ERROR_SUCCESS) return result;
  ScopedKey command;
  result = CreateKey(key.get(), L"command", KEY_SET_VALUE, command);
  if (result != ERROR_SUCCESS) return result;
  return SetText(command.get(), nullptr, ExplorerMenuCommand(exe));
}

// Removes `path` and everything below it; a key that is not there is gone
// already.
LSTATUS RemoveKey(std::u16string_view path) {
  if (const std::uint32_t injected = TakeCallFailure(FaultyCall::kRegDeleteTree)) {
    return static_cast<LSTATUS>(injected);
  }
  // Fails with the error of the first subkey or value it cannot delete
  // (ERROR_ACCESS_DENIED under a policy); what went before it is gone.
  const LSTATUS result = RegDeleteTreeW(HKEY_CURRENT_USER, Wide(path).c_str());
  if (result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (result != ERROR_SUCCESS) return result;
  // The documentation promises the subkeys and values; the key itself goes
  // too, and is deleted here where it is left.
  const LSTATUS own = RegDeleteKeyW(HKEY_CURRENT_USER, Wide(path).c_str());
  return own == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : own;
}

// Removes the keys above `path` that registering made and nothing else
// uses: each that holds no value and no key, up to Software\Classes.
void RemoveEmptyParents(std::u16string_view path) {
  constexpr std::u16string_view kClasses = u"Software\\Classes";
  for (;;) {
    const std::size_t cut = path.rfind(u'\\');
    if (cut == std::u16string_view::npos) return;
    path = path.substr(0, cut);
    if (path.size() <= kClasses.size()) return;
    ScopedKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, KEY_QUERY_VALUE, key.receive()) !=
        ERROR_SUCCESS) {
      return;
    }
    DWORD keys = 0, values = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        keys != 0 || values != 0) {
      return;
    }
    if (RegDeleteKeyW(HKEY_CURRENT_USER, Wide(path).c_str()) != ERROR_SUCCESS) return;
  }
}

}  // namespace

MenuChange RegisterExplorerMenu(std::u16string_view exe, std::u16string_view label) {
  for (const std::u16string_view key : kKeys) {
    if (const LSTATUS result = MakeKey(key, exe, label); result != ERROR_SUCCESS) {
      // Half a menu is worse than none: what was made goes again.
      for (const std::u16string_view made : kKeys) RemoveKey(made);
      return Refused(key, result);
    }
  }
  return {true, u"", u""};
}

MenuChange UnregisterExplorerMenu() {
  for (const std::u16string_view key : kKeys) {
    if (const LSTATUS result = RemoveKey(key); result != ERROR_SUCCESS) return Refused(key, result);
  }
  for (const std::u16string_view key : kKeys) RemoveEmptyParents(key);
  return {true, u"", u""};
}

std::optional<std::u16string> RegisteredProgram() {
  const std::wstring command_key = Wide(kFolderMenuKey) + L"\\command";
  DWORD bytes = 0;
  // ERROR_FILE_NOT_FOUND: no item; anything else: no item this program can
  // read, which it may offer to replace.
  if (RegGetValueW(HKEY_CURRENT_USER, command_key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    const LSTATUS result = RegGetValueW(HKEY_CURRENT_USER, command_key.c_str(), nullptr,
                                        RRF_RT_REG_SZ, nullptr, value.data(), &size);
    if (result == ERROR_MORE_DATA) {  // it grew meanwhile
      bytes = size;
      continue;
    }
    if (result != ERROR_SUCCESS) return std::nullopt;
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return ProgramOfCommand(Native(value));
  }
  return std::nullopt;
}

}  // namespace fenmarrow
