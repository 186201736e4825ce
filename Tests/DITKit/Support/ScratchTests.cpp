/*
 * Creates scratch names, files and folders below a TMPDIR pointed at a test folder, and checks
 * their names, their permissions and their removal. Removal hangs on the lifetime of the owning
 * objects, so the tests end a scope or throw and then look at the disk. The variable is changed
 * through scoped guards, as it is shared by the whole process.
 */
#include "DITKit/Support/Regex.h"
#include "DITKit/Support/Scratch.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

fs::perms permissionsOf(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::all;
}

} // namespace

TEST(Scratch, NamesArePrefixUpperCaseUUIDAndExtensionInTMPDIR) {
    TestSupport::TemporaryFolder folder;
    // Held in an optional so that one setting is undone before the next is made. Both an empty
    // value and nullopt lead to "/tmp".
    std::optional<TestSupport::ScopedEnvironmentVariable> tmpdir;
    tmpdir.emplace("TMPDIR", folder.path().string());
    EXPECT_EQ(temporaryDirectory(), folder.path());

    const auto path = scratchPath("vizida-zuzi-", ".log");
    EXPECT_EQ(path.parent_path(), folder.path());
    // The fixed 4 and the [89AB] are the version and variant digits of a random UUID. The anchors
    // rule out anything before the prefix or after the extension.
    const auto pattern = Regex::compile(
        "^vizida-zuzi-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.log$",
        {});
    ASSERT_TRUE(pattern);
    EXPECT_TRUE(pattern->firstMatch(path.filename().string())) << path;
    EXPECT_NE(scratchPath("p-"), scratchPath("p-"));

    tmpdir.reset();
    tmpdir.emplace("TMPDIR", "");
    EXPECT_EQ(temporaryDirectory(), "/tmp");
    tmpdir.reset();
    tmpdir.emplace("TMPDIR", std::nullopt);
    EXPECT_EQ(temporaryDirectory(), "/tmp");
}

TEST(Scratch, ItemsArePrivateAndGoneWhenTheirOwnerEndsEvenByAnException) {
    TestSupport::TemporaryFolder folder;
    TestSupport::ScopedEnvironmentVariable tmpdir("TMPDIR", folder.path().string());
    fs::path file, directory;
    try {
        // Both owners live inside the try block, so unwinding destroys them before the handler
        // runs and the checks below see the final state.
        auto scratchFile = ScratchFile::create("ravuvovu-reda-", ".txt");
        auto scratchFolder = ScratchFolder::create("ridorozi-vovir-");
        file = scratchFile.path();
        directory = scratchFolder.path();
        EXPECT_EQ(permissionsOf(file), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(permissionsOf(directory), fs::perms::owner_all);
        EXPECT_EQ(fs::file_size(file), 0u);
        // Content two levels deep makes the folder's removal recursive; removing an empty
        // directory would not be enough.
        TestSupport::writeFile(directory / "inner" / "deep.bin", "x");
        throw std::runtime_error("the step fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(directory));
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(Scratch, AnItemRemovedByOthersIsNoError) {
    TestSupport::TemporaryFolder folder;
    TestSupport::ScopedEnvironmentVariable tmpdir("TMPDIR", folder.path().string());
    {
        auto scratchFile = ScratchFile::create("a-", ".log");
        // Two objects now end with this scope, the moved-from one and the new owner, and the file
        // is already gone by then. Neither may throw over it.
        auto moved = std::move(scratchFile);
        fs::remove(moved.path());
    }
    EXPECT_TRUE(fs::is_empty(folder.path()));
}
