// The program's resources read back from a built executable that carries them: the icon group and its
// PNG images, the version block through the system's version API, and the manifest.
#include <windows.h>
// (after the base header)
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "config/app_config.h"
#include "os/win/wide.h"

using namespace corvantis;

namespace {

std::wstring program_path() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"win_second_launch.exe";
}

// The executable mapped for its resources only.
struct Module {
  HMODULE handle = LoadLibraryExW(program_path().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ~Module() {
    if (handle) FreeLibrary(handle);
  }
  std::string bytes(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = FindResourceW(handle, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(handle, found);
    auto* data = static_cast<const char*>(LockResource(loaded));
    return data ? std::string(data, SizeofResource(handle, found)) : std::string();
  }
};

#pragma pack(push, 2)
struct GroupHeader {
  WORD reserved, type, count;
};
struct GroupEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

std::uint32_t big_endian(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

std::wstring version_string(const std::vector<char>& block, const std::wstring& name) {
  void* value = nullptr;
  UINT size = 0;
  std::wstring path = L"\\StringFileInfo\\000004b0\\" + name;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &size) || !size) return L"(missing)";
  return static_cast<const wchar_t*>(value);
}

}  // namespace

TEST(WinProgramResources, IconGroupHoldsSixPngImagesInOrder) {
  Module program;
  ASSERT_NE(program.handle, nullptr);
  std::string group = program.bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(32512));
  ASSERT_GE(group.size(), sizeof(GroupHeader));
  GroupHeader header;
  std::memcpy(&header, group.data(), sizeof header);
  EXPECT_EQ(header.type, 1);
  ASSERT_EQ(header.count, 6);
  ASSERT_EQ(group.size(), sizeof(GroupHeader) + 6 * sizeof(GroupEntry));
  const int sizes[] = {32, 16, 24, 48, 64, 256};
  for (int i = 0; i < 6; ++i) {
    GroupEntry entry;
    std::memcpy(&entry, group.data() + sizeof(GroupHeader) + i * sizeof(GroupEntry), sizeof entry);
    EXPECT_EQ(entry.id, i + 1);
    EXPECT_EQ(entry.width, sizes[i] % 256) << sizes[i];  // 0 stands for 256
    EXPECT_EQ(entry.bit_count, 32);
    std::string image = program.bytes(RT_ICON, MAKEINTRESOURCEW(entry.id));
    EXPECT_EQ(image.size(), entry.bytes);
    ASSERT_GE(image.size(), 24u);
    EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n") << sizes[i];
    EXPECT_EQ(big_endian(image, 16), static_cast<std::uint32_t>(sizes[i]));  // the header's width
    EXPECT_EQ(big_endian(image, 20), static_cast<std::uint32_t>(sizes[i]));  // and height
  }
  // The system picks an image out of the group for the sizes it draws.
  HICON icon = static_cast<HICON>(LoadImageW(program.handle, MAKEINTRESOURCEW(32512), IMAGE_ICON, 32, 32, 0));
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
}

TEST(WinProgramResources, VersionBlockNamesTheProgram) {
  std::wstring path = program_path();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 0));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 49));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(1, 0));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 49));
  std::wstring version = os::win::to_wide(config::kVersion);
  EXPECT_EQ(version, L"0.1.49");
  const std::pair<const wchar_t*, std::wstring> strings[] = {
      {L"CompanyName", L"main"},      {L"FileDescription", L"Corvantis"}, {L"FileVersion", version},
      {L"ProductName", L"Corvantis"}, {L"ProductVersion", version},
  };
  for (const auto& [name, want] : strings) EXPECT_EQ(version_string(block, name), want) << name;
  DWORD* translation = nullptr;
  UINT translation_size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &translation_size));
  ASSERT_EQ(translation_size, 4u);
  EXPECT_EQ(*translation, MAKELONG(0x0000, 0x04b0));
}

// Besides Common Controls 6 it declares paths longer than 260 characters (a project's plug-in folder can
// hold such paths, and the installer must be able to remove them): nothing else, no execution level,
// compatibility or DPI settings.
TEST(WinProgramResources, ManifestAsksForCommonControlsSixAndLongPaths) {
  Module program;
  ASSERT_NE(program.handle, nullptr);
  std::string manifest = program.bytes(RT_MANIFEST, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
                          "processorArchitecture=\"*\""),
            std::string::npos);
  auto first = manifest.find("<dependency>");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(manifest.find("<dependency>", first + 1), std::string::npos);
  // The setting is read only inside its own namespace, under windowsSettings of an asm.v3 application.
  const auto application = manifest.find("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">");
  const auto settings = manifest.find("<windowsSettings>");
  const auto long_paths = manifest.find(
      "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>");
  ASSERT_NE(application, std::string::npos);
  ASSERT_NE(settings, std::string::npos);
  ASSERT_NE(long_paths, std::string::npos);
  EXPECT_LT(application, settings);
  EXPECT_LT(settings, long_paths);
  EXPECT_LT(long_paths, manifest.find("</windowsSettings>"));
  for (const char* absent : {"trustInfo", "compatibility", "dpiAware", "dpiAwareness"})
    EXPECT_EQ(manifest.find(absent), std::string::npos) << absent;
}
