/*
 * Checks the MHL hash list from its exact text to its life on disk. Small helpers build offload
 * results with fixed times, so the writer's text can be compared literally. Other tests parse the
 * written list with xmllint, and interrupt a write in a child process to see what remains in the
 * folder. The last stages run a real offload and compare its lists with xxhsum, then check which
 * files are left out because their written names would coincide.
 */
#include "DITKit/HashList/MHLWriter.h"
#include "DITKit/Offload/OffloadEngine.h"
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/ProcessRunner.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace DITKit;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// The clock's own duration may be coarser than nanoseconds, so the sum needs an explicit cast,
// which truncates.
Timestamp at(std::int64_t seconds, std::int64_t nanoseconds = 0) {
    return Timestamp(std::chrono::duration_cast<Timestamp::duration>(
        std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
}

// The hash must be valid hex with an even number of digits, or Digest::fromHex throws. Without a
// modification time the entry gets no lastmodificationdate line.
FileVerification entry(std::string relativePath, std::int64_t size,
                       std::optional<FileTime> modified, std::string sourceHash) {
    return FileVerification{
        MediaFile{std::move(relativePath), size, modified}, Digest::fromHex(sourceHash), {}};
}

// The start is 2024-05-01T12:00:00Z and the finish 3661 seconds later, 13:01:01Z, as the expected
// header has them. The name "DAY01/A001" becomes the file name DAY01_A001.mhl, with the slash
// replaced.
OffloadResult resultWith(std::vector<FileVerification> files,
                         HashAlgorithm algorithm = HashAlgorithm::xxhash64) {
    return OffloadResult{OffloadRequest{"/media/card", {"/backup"}, algorithm, "DAY01/A001"},
                         CameraFormat::generic,
                         std::move(files),
                         at(1714564800, 900000000), // fractions are dropped, not rounded
                         at(1714568461),
                         {},
                         {}};
}

// Holds each character with a meaning in XML. In element text the ampersand and angle brackets are
// escaped and the quotes stay as they are. The empty last field is written as "unknown".
const UserIdentity creator{"Ana & Bo <DIT> \"A\" 'B'", "ana", ""};
// One second after the finish, so a mix-up of hashdate and finishdate would show.
const Timestamp hashDate = at(1714568462);

const std::string creatorBlock = R"(<?xml version="1.0" encoding="UTF-8"?>
<hashlist version="1.1">
  <creatorinfo>
    <name>Ana &amp; Bo &lt;DIT&gt; "A" 'B'</name>
    <username>ana</username>
    <hostname>unknown</hostname>
    <tool>corvessa 0.1.0</tool>
    <startdate>2024-05-01T12:00:00Z</startdate>
    <finishdate>2024-05-01T13:01:01Z</finishdate>
  </creatorinfo>
)";

} // namespace

TEST(MHLWriter, WritesTheHashListLineByLine) {
    const MHLWriter writer{"corvessa", "0.1.0"};
    // The first entry's time lies one nanosecond short of the next second, yet must print as
    // 12:26:40 and not 12:26:41. The second has size 0 and no time: the size is still written, the
    // date line is dropped.
    const auto result = resultWith(
        {entry("A/clip & <1>.mov", 10, FileTime{1600000000, 999999999}, "0a1b2c3d4e5f6789"),
         entry("it's \"quoted\".wav", 0, std::nullopt, "ef46db3751d8e999")});
    EXPECT_EQ(writer.text(result, creator, hashDate), creatorBlock + R"(  <hash>
    <file>A/clip &amp; &lt;1&gt;.mov</file>
    <size>10</size>
    <lastmodificationdate>2020-09-13T12:26:40Z</lastmodificationdate>
    <xxhash64be>0a1b2c3d4e5f6789</xxhash64be>
    <hashdate>2024-05-01T13:01:02Z</hashdate>
  </hash>
  <hash>
    <file>it's "quoted".wav</file>
    <size>0</size>
    <xxhash64be>ef46db3751d8e999</xxhash64be>
    <hashdate>2024-05-01T13:01:02Z</hashdate>
  </hash>
</hashlist>
)");

    EXPECT_EQ(writer.text(resultWith({}), creator, hashDate), creatorBlock + "</hashlist>\n");

    // Dates beyond the reach of a nanosecond count keep their century.
    for (const auto& [time, text] :
         {std::pair{FileTime{10413792000, 5}, "2300-01-01T00:00:00Z"},
          std::pair{FileTime{-11676096000, 0}, "1600-01-01T00:00:00Z"}}) {
        // A signed 64-bit count of nanoseconds from 1970 reaches only from 1677 to 2262. The years
        // 1600 and 2300 lie on either side of that and would wrap into another century.
        EXPECT_NE(
            writer.text(resultWith({entry("a", 1, time, "00ff")}), creator, hashDate)
                .find("<lastmodificationdate>" + std::string(text) + "</lastmodificationdate>"),
            std::string::npos)
            << text;
    }

    // These two use the algorithm's raw text as their element name, unlike xxhash64, whose element
    // is xxhash64be. The digest's length is not checked against the algorithm here, so "00ff" will
    // do.
    for (const auto algorithm : {HashAlgorithm::md5, HashAlgorithm::sha256}) {
        const auto tag = std::string(rawValue(algorithm));
        const auto text = writer.text(resultWith({entry("a", 1, std::nullopt, "00ff")}, algorithm),
                                      creator, hashDate);
        EXPECT_NE(text.find("    <" + tag + ">00ff</" + tag + ">\n"), std::string::npos) << tag;
    }
    // The tool's version passes through the same escaping as the names.
    const MHLWriter otherTool{"x", "2 & 3"};
    EXPECT_NE(
        otherTool.text(resultWith({}), creator, hashDate).find("    <tool>x 2 &amp; 3</tool>\n"),
        std::string::npos);
}

// A name that XML 1.0 cannot carry must not make the list ill-formed;
// xmllint reads back what each entry names.
TEST(MHLWriter, NamesThatXMLCannotCarryKeepTheListWellFormed) {
    struct Case {
        std::string name;
        std::string written; // as the <file> line holds it
        std::string parsed;  // as an XML parser reads it
    };
    // A name with bytes that XML cannot carry is put in percent form: those bytes become %XX and
    // its own "%" becomes "%25", so "50%\x1F.mov" turns into "50%25%1F.mov". Other names keep
    // their "%", as "50% & more.mov" does, and are only escaped. A carriage return needs "&#13;",
    // because a parser reads a bare one as a line feed. The first literal is split since "\x01b"
    // would be read as one longer hex escape.
    const std::vector<Case> cases{
        {"a\x01"
         "b.mov",
         "a%01b.mov", "a%01b.mov"},
        {"\xFF\xFE.mov", "%FF%FE.mov", "%FF%FE.mov"},
        {"50%\x1F.mov", "50%25%1F.mov", "50%25%1F.mov"},
        {"\xEF\xBF\xBE.mov", "%EF%BF%BE.mov", "%EF%BF%BE.mov"}, // U+FFFE
        {"50% & more.mov", "50% &amp; more.mov", "50% & more.mov"},
        {"cr\rlf\n\ttab.mov", "cr&#13;lf\n\ttab.mov", "cr\rlf\n\ttab.mov"},
        {"caf\xC3\xA9 \xF0\x9F\x8E\xAC.mov", "caf\xC3\xA9 \xF0\x9F\x8E\xAC.mov",
         "caf\xC3\xA9 \xF0\x9F\x8E\xAC.mov"},
    };
    std::vector<FileVerification> files;
    for (const auto& c : cases) {
        files.push_back(entry(c.name, 1, std::nullopt, "00"));
    }
    const auto result = resultWith(files);
    const auto text = MHLWriter{"corvessa", "0.1.0"}.text(result, creator, hashDate);
    for (const auto& c : cases) {
        EXPECT_NE(text.find("<file>" + c.written + "</file>"), std::string::npos) << c.written;
    }

    TestSupport::TemporaryFolder temp;
    const auto list = MHLWriter{"corvessa", "0.1.0"}.write(result, temp.path());
    EXPECT_EQ(list, temp / "DAY01_A001.mhl");
    // With --noout xmllint prints only errors, and its status tells whether the list is
    // well-formed.
    const auto [status, output] =
        TestSupport::runToolForStatus("/usr/bin/xmllint", {"--noout", list.string()});
    EXPECT_EQ(status, 0) << output;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // XPath counts from 1, hence i + 1. The lookup by position also relies on entries keeping
        // the order of the result's files.
        const auto [found, parsed] = TestSupport::runToolForStatus(
            "/usr/bin/xmllint",
            {"--xpath", "string(//hash[" + std::to_string(i + 1) + "]/file)", list.string()});
        EXPECT_EQ(parsed, cases[i].parsed + "\n") << cases[i].written; // xmllint ends the line
    }
}

TEST(MHLWriter, ReplacesAnEarlierListAndReportsAFolderItCannotWriteTo) {
    TestSupport::TemporaryFolder temp;
    // Much longer than the new list, so writing over it without dropping the old content would
    // leave a tail of x behind.
    writeFile(temp / "DAY01_A001.mhl", std::string(10000, 'x'));
    const auto list = MHLWriter{"corvessa", "0.1.0"}.write(resultWith({}), temp.path());
    EXPECT_EQ(readFile(list).substr(0, 5), "<?xml");
    EXPECT_EQ(readFile(list).find('x' + std::string(10, 'x')), std::string::npos);
    const MHLWriter writer{"corvessa", "0.1.0"};
    // The folder given here is the list itself, a regular file, so nothing can be created beneath
    // it.
    EXPECT_THROW(writer.write(resultWith({}), temp / "DAY01_A001.mhl"), FileSystemError);
}

// A cut-off list would mark the reel as finished, and the next run would
// refuse to offload it again: neither a failed write nor a process that dies
// mid-write (as RLIMIT_FSIZE kills it when SIGXFSZ keeps its default) may
// leave one under the list's name.
TEST(MHLWriter, AListCutOffMidWriteIsNeverLeftUnderItsName) {
    // Enough entries to pass the limit of 4096 bytes set below: the hashdate elements alone take
    // 41 characters each, 8200 in all.
    std::vector<FileVerification> files;
    for (int index = 0; index < 200; ++index) {
        files.push_back(
            entry("clip" + std::to_string(index) + ".mov", index, std::nullopt, "00ff"));
    }
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed mid-write" : "the write fails");
        TestSupport::TemporaryFolder temp;
        writeFile(temp / "DAY01_A001.mhl", "the list of an earlier run");
        // The size limit and the signal's disposition apply to a whole process, so they are set in
        // a child and leave the test runner alone.
        const auto child = TestSupport::runInChildProcess([&] {
            // Ignored, the signal gives way to a write that fails with EFBIG. With its default
            // action it ends the process at the same point, before any cleanup can run.
            std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                MHLWriter{"corvessa", "0.1.0"}.write(resultWith(files), temp.path());
            } catch (const FileSystemError& error) {
                return std::string(error.code() == EFBIG ? "EFBIG" : "another error");
            }
            return std::string("written");
        });
        if (killed) {
            EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGXFSZ)
                << child.status;
        } else {
            EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.status;
            EXPECT_EQ(child.answer, "EFBIG");
        }
        // The earlier list survives both endings, so the new text must not go into this file
        // before it is complete.
        EXPECT_EQ(readFile(temp / "DAY01_A001.mhl"), "the list of an earlier run");
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
            // The only other name allowed is that of an unfinished list, which starts with a dot
            // and so cannot pass for the real one.
            EXPECT_TRUE(entry.path().filename() == "DAY01_A001.mhl" ||
                        entry.path().filename().string().starts_with(".DAY01_A001.mhl."))
                << entry.path();
            ++entries;
        }
        // A killed process cannot remove its unfinished file, so two entries remain. After a
        // failed write the writer has removed it and only the earlier list is left.
        EXPECT_EQ(entries, killed ? 2u : 1u) << "a failed write leaves nothing behind";
    }
}

// End to end: every hash list the engine writes is well-formed, and each
// entry's xxhash64be is what xxhsum prints for the copy.
TEST(MHLWriter, OffloadHashListsVerifyWithXxhsum) {
    TestSupport::TemporaryFolder temp;
    // The names need escaping or contain a quote, and the contents include an empty file.
    writeFile(temp / "card/CLIPS001/A001C001 & <take 2>.mov", TestSupport::patternBytes(100000));
    writeFile(temp / "card/CLIPS001/it's.wav", TestSupport::patternBytes(4097, 3));
    writeFile(temp / "card/empty.txt", "");
    const OffloadRequest request{temp / "card",
                                 {temp / "backup 1", temp / "backup 2"},
                                 HashAlgorithm::xxhash64,
                                 "DAY01/A001"};
    for (const auto& destination : request.destinations) {
        std::filesystem::create_directory(destination);
    }
    const auto result = OffloadEngine(8192, [] { return false; }).run(request, {});
    // Stops here on failure, since comparing lists with copies that did not verify would say
    // little.
    ASSERT_TRUE(result.verdict().verified());

    for (const auto& destination : request.destinations) {
        const auto list = destination / "DAY01/A001/DAY01_A001.mhl";
        const auto [status, output] =
            TestSupport::runToolForStatus("/usr/bin/xmllint", {"--noout", list.string()});
        EXPECT_EQ(status, 0) << output;
        const auto text = readFile(list);
        std::size_t position = 0;
        for (const auto& verification : result.files) {
            const auto copy = destination / "DAY01/A001" / verification.file.relativePath;
            const auto xxhsum = TestSupport::runTool("/usr/bin/xxhsum", {"-H1", copy.string()});
            // xxhsum prints the digest, then a space and the path. The length check below catches
            // output of another form before it is searched for.
            const auto canonical = xxhsum.substr(0, xxhsum.find(' '));
            ASSERT_EQ(canonical.size(), 16u) << xxhsum;
            const auto line = "<xxhash64be>" + canonical + "</xxhash64be>";
            // Each search starts at the previous match, so the digests must appear in the order of
            // the result's files. After a miss the position is npos, and the later searches fail
            // as well.
            position = text.find(line, position);
            EXPECT_NE(position, std::string::npos) << verification.file.relativePath;
        }
    }
}

// A name in percent form can read like another card file's own name: the
// list then leaves both out rather than carry two entries under one name.
TEST(MHLWriter, LeavesOutTheFilesWhoseNamesItWouldWriteAlike) {
    // "a\x01.mov" is written as "a%01.mov", which is also the third file's own name, kept
    // unchanged because it holds nothing XML forbids. "c\x02.mov" becomes "c%02.mov" and does not
    // meet "c%2502.mov".
    const auto result = resultWith(
        {entry("a\x01.mov", 1, std::nullopt, "01"), entry("b.mov", 1, std::nullopt, "02"),
         entry("a%01.mov", 1, std::nullopt, "03"), entry("c\x02.mov", 1, std::nullopt, "04"),
         entry("c%2502.mov", 1, std::nullopt, "05")});
    const auto text = MHLWriter{"corvessa", "0.1.0"}.text(result, creator, hashDate);
    EXPECT_EQ(text.find("<file>a%01.mov</file>"), std::string::npos);
    EXPECT_NE(text.find("<file>b.mov</file>"), std::string::npos);
    // "%" of a name in percent form is "%25": these two stay apart.
    EXPECT_NE(text.find("<file>c%02.mov</file>"), std::string::npos);
    EXPECT_NE(text.find("<file>c%2502.mov</file>"), std::string::npos);
    const auto shared = MHLWriter::sharedNames(result);
    // The shared name is listed once, while the count covers both files that would have carried
    // it.
    EXPECT_EQ(shared.names, std::vector<std::string>{"a%01.mov"});
    EXPECT_EQ(shared.files, 2u);
    EXPECT_EQ(MHLWriter::sharedNames(resultWith({entry("b.mov", 1, std::nullopt, "02")})).files,
              0u);
}
