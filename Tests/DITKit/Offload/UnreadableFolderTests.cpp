/*
 * Takes away the permissions of a card folder and checks that the loss shows up at each stage:
 * scan, offload result, report, format gate and the erase itself. Root may open such a folder
 * anyway, so the work runs through a helper that gives up root in a child process where needed.
 * The child's findings come back as one string, which the parent compares as a whole, because
 * failed expectations recorded in a child would not reach the parent's test run. Permissions are
 * set before the child starts and restored before a test can skip or fail.
 */
#include "DITKit/CardFormat/CardFormatter.h"
#include "DITKit/Offload/OffloadEngine.h"
#include "DITKit/Offload/SourceScanner.h"
#include "DITKit/Reports/Report.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

/// Runs `work` where a folder with no permissions really cannot be opened:
/// as this process when it is not root, else in a child that became "nobody".
std::string withoutRootPrivileges(const std::function<std::string()>& work) {
    // Turns an exception into text, since one thrown in a child process cannot reach the parent.
    const auto guarded = [&] {
        try {
            return work();
        } catch (const std::exception& error) {
            return std::string("error: ") + error.what();
        }
    };
    if (::geteuid() != 0) {
        return guarded();
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        return "skip: no nobody account";
    }
    // The child gives up root for good, while the parent keeps it for the tests and the cleanup
    // that follow.
    return TestSupport::inChildProcess([&] {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        return ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0
                   ? guarded()
                   : "skip: could not become nobody";
    });
}

} // namespace

TEST(UnreadableCardFolder, IsNamedCarriedIntoTheResultAndLocksTheErase) {
    TestSupport::TemporaryFolder folder;
    // The temporary folder itself must let "nobody" through, or nothing below it could be reached.
    fs::permissions(folder.path(), fs::perms::all);
    const auto card = folder / "A001";
    TestSupport::writeFile(card / "A" / "clip.mov", "picture");
    TestSupport::writeFile(card / "B" / "lost.mov", "footage only the card holds");
    for (const auto& path : {card, card / "A"}) {
        fs::permissions(path, fs::perms::all);
    }
    fs::permissions(card / "A" / "clip.mov", fs::perms::owner_all | fs::perms::others_read);
    // Comes after lost.mov is written, because the folder cannot be entered without root from here
    // on.
    fs::permissions(card / "B", fs::perms::none);
    for (const char* name : {"one", "two"}) {
        fs::create_directories(folder / name);
        fs::permissions(folder / name, fs::perms::all);
    }

    const auto answer = withoutRootPrivileges([&] {
        std::string text;
        const auto scan = SourceScanner().scan(card);
        for (const auto& unreadable : scan.unreadableFolders) {
            text += "scan: " + unreadable + "\n";
        }
        const OffloadRequest request{
            card, {folder / "one", folder / "two"}, HashAlgorithm::xxhash64, "A001"};
        const auto result = OffloadEngine(4096, {}).run(request, {});
        for (const auto& unreadable : result.unreadableFolders) {
            text += "result: " + unreadable + "\n";
        }
        // Just clip.mov is counted, as lost.mov was never listed. The result still says verified,
        // so that word alone must not unlock the erase.
        text += "files: " + std::to_string(result.files.size()) +
                (result.allVerified() ? " verified\n" : " not verified\n");
        const auto gate = CardFormatter().gate(result, 2);
        text +=
            std::string("gate: ") + (gate.eligible ? "eligible " : "locked ") + gate.reason + "\n";
        for (const auto& field : Report::offload(result, std::nullopt, "DIT").summary) {
            if (field.label == "Unreadable folders (not copied)") {
                text += "report: " + field.value + "\n";
            }
        }
        return text;
    });
    // Gives the folder back before the skip below can return, so that the cleanup can list and
    // delete what is in it.
    fs::permissions(card / "B", fs::perms::owner_all);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    if (answer.rfind("skip:", 0) == 0) {
        GTEST_SKIP() << answer;
    }
    EXPECT_EQ(answer,
              "scan: B\n"
              "result: B\n"
              "files: 1 verified\n"
              "gate: locked 1 folder(s) on the card could not be read \u2014 DO NOT format.\n"
              "report: B\n");
}

TEST(UnreadableCardFolder, TheGateSaysSoBeforeAnyOtherReason) {
    OffloadResult result;
    result.request = OffloadRequest{"/media/card", {"/mnt/a"}, HashAlgorithm::md5, "A001"};
    // No file and no verified copy exist in this hand-made result either, yet the reason must name
    // the two folders.
    result.unreadableFolders = {"CLIPS/A", "CLIPS/B"};
    const auto gate = CardFormatter().gate(result, 2);
    EXPECT_FALSE(gate.eligible);
    EXPECT_EQ(gate.verifiedCopies, 0);
    EXPECT_EQ(gate.reason, "2 folder(s) on the card could not be read \u2014 DO NOT format.");
}

TEST(UnreadableCardFolder, AFolderThatCannotBeReadAtTheEraseRefusesIt) {
    TestSupport::TemporaryFolder folder;
    fs::permissions(folder.path(), fs::perms::all);
    const auto card = folder / "A001";
    TestSupport::writeFile(card / "A" / "clip.mov", "picture");
    fs::permissions(card, fs::perms::all);
    fs::permissions(card / "A", fs::perms::all);
    fs::permissions(card / "A" / "clip.mov", fs::perms::all);
    // Verified when every folder could be read; the folder B may hold anything now.
    CardFormatter::FormatGate gate{true, "All 1 files verified on 2 drives.", 2, card,
                                   SourceScanner().scan(card).files};
    // Made after the scan that filled the gate, so the gate's file list knows nothing of B.
    fs::create_directories(card / "B");
    fs::permissions(card / "B", fs::perms::none);

    const auto answer = withoutRootPrivileges([&] {
        // The rest of the card is open to everybody and the gate is eligible, which leaves B as
        // the cause of a refusal. Without an exception the answer would be "erased".
        CardFormatter().execute(CardFormatter::FormatPlan{card, "A001"}, gate, true, true);
        return std::string("erased");
    });
    fs::permissions(card / "B", fs::perms::owner_all);
    if (answer.rfind("skip:", 0) == 0) {
        GTEST_SKIP() << answer;
    }
    EXPECT_EQ(answer, "error: Refusing to format: the folder B on the card cannot be read, so the "
                      "card cannot be checked against the offload.");
}
