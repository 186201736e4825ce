/*
 * Checks where the ffmpeg and ffprobe tools are looked for: first the path in an environment
 * variable, then a fixed list of folders in order. The fixture passes in a map as the environment
 * and subfolders of a temporary folder as the search list, so tools installed on the machine
 * cannot affect its tests. One last test looks at the real folder list.
 */
#include "DITKit/Tools/FFmpegLocator.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

/// Four stand-ins for the search folders, in their order, and a made-up environment.
class FFmpegLocatorTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder root;
    // Built from root, so it must stay declared after it. The tests pick folders by index, and a
    // lower index is searched earlier.
    std::vector<fs::path> folders{root / "linuxbrew", root / "local", root / "macports",
                                  root / "usr"};
    std::map<std::string, std::string> variables;

    FFmpegLocator locator() {
        return FFmpegLocator(
            [this](const std::string& name) -> std::optional<std::string> {
                // Read at lookup time from the fixture's map, so the locator must not outlive the
                // fixture.
                auto found = variables.find(name);
                if (found == variables.end()) {
                    return std::nullopt;
                }
                return found->second;
            },
            folders);
    }

    fs::path tool(const fs::path& path) {
        TestSupport::writeScript(path, "exit 0");
        return path;
    }
};

} // namespace

TEST_F(FFmpegLocatorTest, TheVariableWinsWhenItNamesAnExecutable) {
    tool(folders[0] / "ffmpeg");
    const auto own = tool(root / "elsewhere" / "my-ffmpeg");
    variables["FFMPEG_PATH"] = own.string();
    EXPECT_EQ(locator().ffmpeg(), own);
    EXPECT_TRUE(locator().isAvailable());
}

TEST_F(FFmpegLocatorTest, AnUnusableVariableFallsBackToTheFolders) {
    const auto found = tool(folders[1] / "ffmpeg");
    TestSupport::writeFile(root / "not-executable", "data");
    fs::create_directories(root / "a-folder");
    // A missing path, a file without execute permission, a folder and an empty value must all
    // count as no variable.
    for (const auto& value : {(root / "missing").string(), (root / "not-executable").string(),
                              (root / "a-folder").string(), std::string()}) {
        variables["FFMPEG_PATH"] = value;
        EXPECT_EQ(locator().ffmpeg(), found) << value;
    }
}

TEST_F(FFmpegLocatorTest, FoldersAreSearchedInOrderAndNothingElse) {
    tool(folders[3] / "ffmpeg");
    const auto earlier = tool(folders[2] / "ffmpeg");
    EXPECT_EQ(locator().ffmpeg(), earlier);
    EXPECT_EQ(locator().ffprobe(), std::nullopt);

    // ffprobe is looked up by its own variable and name; ffmpeg alone makes "available".
    const auto probe = tool(root / "probe");
    variables["FFPROBE_PATH"] = probe.string();
    EXPECT_EQ(locator().ffprobe(), probe);
}

TEST_F(FFmpegLocatorTest, ItIsNotFoundOnTheShellSearchPath) {
    tool(root / "bin" / "ffmpeg");
    variables["PATH"] = (root / "bin").string();
    EXPECT_EQ(locator().ffmpeg(), std::nullopt);
    EXPECT_FALSE(locator().isAvailable());
}

TEST(FFmpegLocator, TheRealSearchFoldersIncludeDebiansBinFolder) {
    const auto& folders = FFmpegLocator::searchDirs();
    // Must hold before back() is called, which needs a non-empty list.
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders.back(), "/usr/bin");
}
