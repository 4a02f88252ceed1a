// The registry look-up of the Windows build, against Windows' (here Wine's) own registry.

#include "platform/Registry.h"

#include <windows.h>

#include <random>

#include <gtest/gtest.h>

#include "about/SystemInformation.h"

namespace {

constexpr std::uint32_t kCurrentUser = 0x80000001;

// The real registry behind the program's SystemFacts, as the Qt build of Windows has it.
class RegistryFacts : public SystemFacts {
public:
    std::optional<RegistryAnswer> queryRegistryValue(std::uint32_t root, const std::string& key,
                                                     const std::string& valueName,
                                                     std::size_t bufferSize) override {
        return readRegistryValue(root, key, valueName, bufferSize);
    }
    bool fileExists(const std::string&) override { return false; }
    std::optional<std::string> findProgram(const std::string&) override { return std::nullopt; }
};

// A key of its own under HKEY_CURRENT_USER for one test, removed at its end.
class ScratchKey {
public:
    ScratchKey() : name_(L"Software\\Orvanta-test-" + std::to_wstring(std::random_device()())) {
        RegCreateKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key_, nullptr);
    }
    ~ScratchKey() {
        RegCloseKey(key_);
        RegDeleteKeyW(HKEY_CURRENT_USER, name_.c_str());
    }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    void setText(const wchar_t* name, const std::wstring& text) {
        const auto size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size);
    }
    void setNumber(const wchar_t* name, DWORD number) {
        RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                       sizeof number);
    }
    std::string utf8Name() const {
        return "Software\\Orvanta-test-" + std::string(name_.begin() + 22, name_.end());
    }

private:
    std::wstring name_;
    HKEY key_ = nullptr;
};

TEST(Registry, ReadsValuesThroughTheWideCallsAsUtf8) {
    ScratchKey scratch;
    scratch.setText(L"路径", L"C:\\程序\\MSINFO32.EXE");
    scratch.setText(L"long", std::wstring(kRegistryBufferSize, L'a'));
    scratch.setNumber(L"number", 7);
    const std::string key = scratch.utf8Name();

    const auto text = readRegistryValue(kCurrentUser, key, "路径", kRegistryBufferSize);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->type, SystemFacts::kStringType);
    EXPECT_EQ(text->bytes, std::string("C:\\程序\\MSINFO32.EXE") + '\0');

    const auto number = readRegistryValue(kCurrentUser, key, "number", kRegistryBufferSize);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->type, static_cast<std::uint32_t>(REG_DWORD));
    EXPECT_EQ(number->bytes, std::string("\x07\0\0\0", 4));

    // One character more than the buffer holds, with its closing NUL.
    EXPECT_EQ(readRegistryValue(kCurrentUser, key, "long", kRegistryBufferSize), std::nullopt);
    EXPECT_EQ(readRegistryValue(kCurrentUser, key, "missing", kRegistryBufferSize), std::nullopt);
    EXPECT_EQ(readRegistryValue(kCurrentUser, key + "\\missing", "路径", kRegistryBufferSize),
              std::nullopt);

    RegistryFacts facts;
    std::string value = "stale";
    EXPECT_TRUE(registryText(facts, kCurrentUser, key, "路径", value));
    EXPECT_EQ(value, "C:\\程序\\MSINFO32.EXE");
    EXPECT_TRUE(registryText(facts, kCurrentUser, key, "number", value));
    EXPECT_EQ(value, "");
}

// HKEY_LOCAL_MACHINE is read with read rights only; asking for write rights there, as the old
// look-up did, is refused to ordinary users (Wine grants everything, so this shows the read).
TEST(Registry, ReadsTheLocalMachineHive) {
    RegistryFacts facts;
    std::string name;
    EXPECT_TRUE(registryText(facts, SystemFacts::kLocalMachine,
                             "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "ProductName",
                             name));
    EXPECT_NE(name.find("Windows"), std::string::npos) << name;
}

}  // namespace
