// SPDX-License-Identifier: MIT
// The resources built into quillbox.exe, read back with the loader as the shell would.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

#pragma pack(push, 2)
// With 2-byte packing an entry takes 14 bytes, as stored in the resource. Default alignment would
// pad it to 16, and every entry after the first would be read from the wrong place.
struct GroupIconEntry {
  BYTE width;
  BYTE height;
  BYTE colour_count;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes;
  // The number of the RT_ICON resource that holds this image's data.
  WORD id;
};
struct GroupIconHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
#pragma pack(pop)

// Widens one char at a time, which is right only for an ASCII build path.
std::wstring executable_path() {
  const std::string path = QUILLBOX_EXE_PATH;
  return std::wstring(path.begin(), path.end());
}

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    module =
        LoadLibraryExW(executable_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "cannot open " << QUILLBOX_EXE_PATH << ": error " << GetLastError();
  }
  void TearDown() override {
    if (module) FreeLibrary(module);
  }

  // The view points into the mapped module, so it is valid only until TearDown frees it. A
  // resource that is not found gives an empty view. FindResourceW takes the name before the type,
  // the reverse of the order here.
  std::string_view resource(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found)};
  }

  HMODULE module = nullptr;
};

TEST_F(Resources, IconGroup32512HoldsSixImagesOf32BitsInOrder) {
  const std::string_view group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(32512));
  ASSERT_GE(group.size(), sizeof(GroupIconHeader));
  GroupIconHeader header;
  // Copied out because the resource bytes carry no alignment promise for these structs.
  std::memcpy(&header, group.data(), sizeof(header));
  EXPECT_EQ(header.type, 1);
  ASSERT_EQ(header.count, 6);
  // Six entries after the 6-byte header make exactly 90 bytes, so the reads in the loop stay
  // inside the group.
  ASSERT_EQ(group.size(), sizeof(GroupIconHeader) + 6 * sizeof(GroupIconEntry));
  const int sizes[] = {32, 16, 24, 48, 64, 256};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(sizes[i]);
    GroupIconEntry entry;
    std::memcpy(&entry, group.data() + sizeof(header) + i * sizeof(entry), sizeof(entry));
    // One byte cannot hold 256, so that size is stored as 0: 256 % 256 is 0, while 48 % 256 stays
    // 48.
    EXPECT_EQ(entry.width, sizes[i] % 256);
    EXPECT_EQ(entry.height, sizes[i] % 256);
    EXPECT_EQ(entry.bit_count, 32);
    const std::string_view image = resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
    EXPECT_EQ(image.size(), entry.bytes);
  }
  // The loader makes a usable icon from it at the system's icon size.
  HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(32512), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
  ASSERT_NE(icon, nullptr);
  // Loaded without LR_SHARED, so the icon belongs to the test and must be destroyed.
  DestroyIcon(icon);
}

std::wstring version_string(const std::vector<char>& block, const wchar_t* name) {
  // The table's name is the language and code page in hex, 0000 and 04b0, the same pair the
  // Translation check expects.
  const std::wstring path = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) return L"<missing>";
  // The length counts characters with the terminating null, so "1.0.1" reports 6 and 5 are kept.
  // The result is a copy and does not depend on the block.
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(VersionBlock, Is101WithTheLanguageNeutralStringTable) {
  const std::wstring path = executable_path();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0U);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(0, 1)));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, 1)));
  EXPECT_EQ(fixed->dwProductVersionMS, static_cast<DWORD>(MAKELONG(0, 1)));
  EXPECT_EQ(fixed->dwProductVersionLS, static_cast<DWORD>(MAKELONG(0, 1)));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  WORD* translation = nullptr;
  ASSERT_TRUE(
      VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  ASSERT_EQ(length, 4U);
  EXPECT_EQ(translation[0], 0x0000);
  EXPECT_EQ(translation[1], 0x04B0);

  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } strings[] = {
      {L"CompanyName", L"zembrel"},  {L"FileDescription", L"Quillbox"}, {L"FileVersion", L"1.0.1"},
      {L"ProductName", L"Quillbox"}, {L"ProductVersion", L"1.0.1"},
  };
  for (const auto& s : strings) {
    SCOPED_TRACE(std::string(s.name, s.name + std::wcslen(s.name)));
    EXPECT_EQ(version_string(block, s.name), s.value);
  }
}

TEST_F(Resources, ManifestDependsOnlyOnCommonControls6) {
  const std::string manifest(resource(RT_MANIFEST, MAKEINTRESOURCEW(1)));
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\""), std::string::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos);
  // Nothing else: one dependency, no DPI, code page or compatibility settings.
  std::size_t dependencies = 0;
  // The closing bracket in the search text keeps longer tag names that start the same way out of
  // the count.
  for (std::size_t at = manifest.find("<dependency>"); at != std::string::npos;
       at = manifest.find("<dependency>", at + 1))
    ++dependencies;
  EXPECT_EQ(dependencies, 1U);
  // The tags are left open at the end so that they also match when attributes follow.
  for (const char* absent : {"<application", "<compatibility", "<trustInfo", "<file", "dpiAware", "activeCodePage"}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(manifest.find(absent), std::string::npos);
  }
}

}  // namespace
