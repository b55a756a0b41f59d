// The installation as cmake --install makes it, into a DESTDIR with a prefix of its own: the
// program, its launcher entry, its icon in the hicolor theme and its documents, and nothing else.
#include "install_test_support.h"

#include "components/pictures/icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using namespace install_test;
namespace fs = std::filesystem;

const fs::path kPrefix = STAGED_PREFIX;

// Where a file installed under the prefix lies in the staged tree.
fs::path Staged(const std::string& relative)
{
    // relative_path drops the prefix's leading slash, because appending an absolute path with /
    // would discard STAGED_ROOT. With the prefix "/opt/c", "bin/x" lies at
    // STAGED_ROOT/opt/c/bin/x.
    return fs::path(STAGED_ROOT) / kPrefix.relative_path() / relative;
}

TEST(InstalledTree, HoldsTheProgramItsLauncherEntryIconsAndDocumentsAndNothingElse)
{
    // FilesUnder strips the staging root, so both sets hold paths as they would be after a real
    // installation. Comparing whole sets catches a missing file as well as an extra one.
    EXPECT_EQ(FilesUnder(STAGED_ROOT), ExpectedFiles(kPrefix.string()));
}

TEST(InstalledTree, EveryoneMayRunTheProgramAndReadTheRest)
{
    // Mode 0644, and 0755 with the execute bits below. The test compares for equality, so a
    // group-writable or set-user-id file fails as well as an unreadable one.
    constexpr fs::perms kReadable = fs::perms::owner_read | fs::perms::group_read |
                                    fs::perms::others_read | fs::perms::owner_write;
    constexpr fs::perms kRunnable =
        kReadable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    for (const std::string& file : FilesUnder(STAGED_ROOT)) {
        const fs::perms expected =
            file == kPrefix.string() + "/bin/corvanel" ? kRunnable : kReadable;
        EXPECT_EQ(fs::status(fs::path(STAGED_ROOT) / fs::path(file).relative_path()).permissions(),
                  expected)
            << file;
    }
}

TEST(InstalledTree, LauncherEntryPassesTheValidator)
{
    const CommandResult result = RunCommand(
        {"desktop-file-validate", Staged("share/applications/corvanel.desktop").string()});

    EXPECT_EQ(result.status, xdriver::ExitStatus::Exited(0))
        << result.errors << " (desktop-file-validate comes with desktop-file-utils)";
    // The validator can exit with 0 and still print warnings or hints, so the status alone would
    // not show them.
    EXPECT_EQ(result.output, "") << "no warnings or hints";
}

TEST(InstalledTree, LauncherEntryStartsTheInstalledProgramWithItsIconAndWindowClass)
{
    const auto keys = ReadDesktopEntry(Staged("share/applications/corvanel.desktop"));
    const std::map<std::string, std::string> expected = {
        {"Type", "Application"},
        {"Name", "Corvanel"},
        // The prefix given at installation time, not the one the build was configured with.
        {"Exec", (kPrefix / "bin/corvanel").string()},
        {"Icon", "corvanel"},
        {"Terminal", "false"},
        {"StartupWMClass", kWindowClass},
        // The program completes start-up notification when its window shows, so the launcher
        // may show that it is starting.
        {"StartupNotify", "true"},
    };
    for (const auto& [key, value] : expected) {
        const auto found = keys.find(key);
        // Stops the test at a missing key, since the next line dereferences the iterator.
        ASSERT_NE(found, keys.end()) << key << " is missing";
        EXPECT_EQ(found->second, value) << key;
    }
    // These are texts for people, so only their presence is checked and their wording may change
    // freely.
    for (const char* key : {"GenericName", "Comment", "Categories"}) {
        const auto found = keys.find(key);
        EXPECT_TRUE(found != keys.end() && !found->second.empty()) << key << " is missing";
    }
}

// --- The icons of the theme: each one the image of its size that the program embeds.

class ThemeIcon : public testing::TestWithParam<int>
{
};

// Decodes the installed PNG, copies its pixels into a tightly packed RGBA buffer and compares that
// byte for byte with the image of the same size in the MAINICON resource. The comparison is of
// pixels, not of files, so a different PNG compression does not matter.
TEST_P(ThemeIcon, HasTheSizeOfItsFolderAndEqualsTheEmbeddedImageWithAlpha)
{
    const int size = GetParam();
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const fs::path path = Staged("share/icons/hicolor/" + folder + "/apps/corvanel.png");
    GError* error = nullptr;
    GdkPixbuf* installed = gdk_pixbuf_new_from_file(path.c_str(), &error);
    // On a null result GdkPixbuf has set error, which the caller owns. Its message is copied first
    // because FAIL returns from the test at once.
    if (!installed) {
        const std::string reason = error->message;
        g_error_free(error);
        FAIL() << path << " cannot be read: " << reason;
    }

    const int width = gdk_pixbuf_get_width(installed);
    const int height = gdk_pixbuf_get_height(installed);
    const bool hasAlpha = gdk_pixbuf_get_has_alpha(installed);
    const int channels = gdk_pixbuf_get_n_channels(installed);
    const int bitsPerSample = gdk_pixbuf_get_bits_per_sample(installed);
    const int rowStride = gdk_pixbuf_get_rowstride(installed);
    const guchar* pixels = gdk_pixbuf_get_pixels(installed);
    std::vector<std::uint8_t> rgba;
    // Rows may be padded, so each starts at y * rowStride but gives only its width * 4 bytes.
    // Without alpha or with other than four channels nothing is copied, as width * 4 would not be
    // the length of a row; the assertion on the format then ends the test.
    for (int y = 0; y < height && hasAlpha && channels == 4; ++y)
        rgba.insert(rgba.end(), pixels + y * rowStride, pixels + y * rowStride + width * 4);
    // Everything needed has been copied by now. Releasing the pixbuf before the checks keeps a
    // failed ASSERT, which returns early, from leaking it; pixels must not be used after this.
    g_object_unref(installed);

    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
    ASSERT_TRUE(hasAlpha && channels == 4 && bitsPerSample == 8) << "8-bit RGBA";

    const std::optional<components::TIcon> icon = components::TIcon::FromResource("MAINICON");
    ASSERT_TRUE(icon) << "the program embeds no icon";
    const auto& images = icon->Images();
    const auto embedded = std::find_if(images.begin(), images.end(), [size](const auto& image) {
        return image.width == size && image.height == size;
    });
    ASSERT_NE(embedded, images.end()) << "the program embeds no " << folder << " image";
    // std::mismatch below takes no end for the second range, so equal lengths must be certain
    // before it runs.
    ASSERT_EQ(rgba.size(), embedded->rgba.size());
    const auto [installedByte, embeddedByte] =
        std::mismatch(rgba.begin(), rgba.end(), embedded->rgba.begin());
    if (installedByte != rgba.end()) {
        // Turns the offset of the first differing byte into a place in the image. For size 16 and
        // offset 70, the pixel is 70 / 4 = 17, at (1,1), and the channel is 70 % 4 = 2, which is
        // blue.
        const auto pixel = (installedByte - rgba.begin()) / 4;
        ADD_FAILURE() << "pixel (" << pixel % size << "," << pixel / size << ") channel "
                      << (installedByte - rgba.begin()) % 4 << " is " << int{*installedByte}
                      << ", embedded " << int{*embeddedByte};
    }
}

INSTANTIATE_TEST_SUITE_P(Hicolor, ThemeIcon, testing::ValuesIn(kIconSizes),
                         [](const auto& instance) {
                             // Names each case by its size, such as Size16, instead of by its
                             // index in kIconSizes. GoogleTest requires these names to be unique,
                             // so a size may appear in the list only once.
                             return "Size" + std::to_string(instance.param);
                         });

} // namespace
