/*
 * Runs ModelDownload against a local LoopbackHttpServer and checks what is left on disk. A test
 * first tells the server what to answer for a path, then calls fetch, then compares the outcome
 * with the paths the server was asked for and the bytes at the destination. The fixture puts "old
 * model" at the destination before each of its tests, so a download that fails must leave those
 * bytes as they were. The server has to have its answer before fetch is called, because fetch
 * returns only once it has an outcome.
 */
#include "LoopbackHttpServer.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/Transcript/ModelDownload.h"

#include <QSslConfiguration>
#include <gtest/gtest.h>

#include <set>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Answer = LoopbackHttpServer::Answer;

// Must match what ModelDownload::address appends to a base for "small.en", the model the fixture's
// fetch asks for; the servers answer by this path.
const QByteArray modelPath = "/resolve/main/ggml-small.en.bin";

/// The names in a folder: a failed download leaves no scratch file behind.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(ModelDownload, TheAddressIsTheBaseThenTheModelsFileOnTheMainBranch) {
    struct Row {
        QString base;
        QString expected; // empty: not an address to fetch
    };
    // The rejected bases are, in order, another scheme, no scheme, no host and nothing at all.
    const Row rows[]{
        {"https://huggingface.co/ggerganov/whisper.cpp",
         "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.en.bin"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/resolve/main/ggml-small.en.bin"},
        {"ftp://mirror.example/whisper", ""},
        {"huggingface.co/ggerganov/whisper.cpp", ""},
        {"https://", ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        const auto url = ModelDownload::address(row.base, "small.en");
        // An invalid URL is turned into an empty string, so one comparison serves both the
        // accepted and the rejected rows.
        EXPECT_EQ(url.isValid() ? url.toString() : QString(), row.expected)
            << row.base.toStdString();
    }
    EXPECT_EQ(ModelDownload::fileName("medium.en"), "ggml-medium.en.bin");
    EXPECT_EQ(ModelDownload::base(), ModelDownload::defaultBase)
        << "the tests' settings folder starts empty";
}

struct ModelDownloadFetch : testing::Test {
    TestSupport::TemporaryFolder root;
    // Built from root, so it has to stay declared after it: members are initialised in declaration
    // order.
    fs::path destination = root / "ggml-small.en.bin";

    void SetUp() override { TestSupport::writeFile(destination, "old model"); }

    // The 60s default is far longer than a local answer takes, so a test that doesn't pass its own
    // time isn't ended by inactivity.
    ModelDownload::Outcome fetch(
        const LoopbackHttpServer& server, std::chrono::milliseconds inactivity = 60s,
        const std::function<bool()>& isCancelled = [] { return false; }) {
        return ModelDownload::fetch(ModelDownload::address(server.base(), "small.en"), destination,
                                    isCancelled, inactivity);
    }
};

TEST_F(ModelDownloadFetch, OnlyAWholeBodyAnsweredWith200ReplacesTheModel) {
    const QByteArray model(300000, 'm');
    struct Row {
        const char* what;
        Answer answer;
        /// Why it is not installed; empty when it is, "*" for the system's own words.
        QString problem;
    };
    // A status of 200 alone isn't enough: the fifth row promises 300000 bytes and stops after
    // 150000, which must count as a failure. An empty body that arrives whole does count, and
    // leaves a file of zero bytes.
    const Row rows[]{
        {"200", {.body = model}, {}},
        {"404", {.status = 404, .body = "not here"}, "the server answered 404 Not Found"},
        {"204", {.status = 204}, "the server answered 204 No Content"},
        {"206", {.status = 206, .body = model.left(10)}, "the server answered 206 Status"},
        {"a 200 cut short", {.body = model, .cutAfter = model.size() / 2}, "*"},
        {"a 200 with an empty body", {.body = ""}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The first row installs its model, so without this reset the later failing rows would
        // find that model instead of "old model".
        TestSupport::writeFile(destination, "old model");
        LoopbackHttpServer server;
        server.answer(modelPath, row.answer);
        const auto outcome = fetch(server);
        const bool installed = row.problem.isEmpty();
        EXPECT_EQ(outcome.saved(), installed);
        if (row.problem != "*") {
            EXPECT_EQ(outcome.problem.value_or(QString()), row.problem);
        } else {
            EXPECT_FALSE(outcome.problem.value_or(QString()).isEmpty());
        }
        // Exactly one request per row, so a failed answer isn't retried.
        EXPECT_EQ(server.requestedPaths(), QList<QByteArray>{modelPath});
        EXPECT_EQ(TestSupport::readFile(destination),
                  installed ? row.answer.body.toStdString() : "old model");
        EXPECT_EQ(namesIn(root.path()), std::set<std::string>{"ggml-small.en.bin"});
    }
}

TEST_F(ModelDownloadFetch, ARedirectIsFollowedToTheFile) {
    LoopbackHttpServer server;
    // The Location is relative and resolves against the same server. The "moved" body of the
    // redirect must not end up in the file.
    server.answer(
        modelPath,
        {.status = 302, .body = "moved", .headers = {{"Location", "/cdn/ggml-small.en.bin"}}});
    server.answer("/cdn/ggml-small.en.bin", {.body = "the model"});
    EXPECT_TRUE(fetch(server).saved());
    EXPECT_EQ(TestSupport::readFile(destination), "the model");
    EXPECT_EQ(server.requestedPaths(), (QList<QByteArray>{modelPath, "/cdn/ggml-small.en.bin"}));
}

TEST_F(ModelDownloadFetch, AStalledOrCancelledTransferKeepsTheOldModel) {
    {
        LoopbackHttpServer server;
        server.answer(modelPath, {.body = "never sent", .stall = true});
        EXPECT_FALSE(fetch(server, 300ms).saved()) << "given up after the inactivity time";
    }
    {
        LoopbackHttpServer server;
        server.answer(modelPath, {.body = "never sent", .stall = true});
        // The callback says no twice and yes on the third call, so fetch has to keep asking while
        // nothing arrives. With 60s of inactivity allowed, the stop comes from the callback and
        // not from the timeout.
        int asked = 0;
        EXPECT_EQ(fetch(server, 60s, [&] { return ++asked > 2; }).problem,
                  "the download was stopped");
    }
    EXPECT_EQ(TestSupport::readFile(destination), "old model");
    EXPECT_EQ(namesIn(root.path()), std::set<std::string>{"ggml-small.en.bin"});
}

TEST_F(ModelDownloadFetch, NothingIsFetchedWithoutAnAddressOrAFolderToPutItIn) {
    LoopbackHttpServer server;
    server.answer(modelPath, {.body = "the model"});
    EXPECT_EQ(ModelDownload::fetch(QUrl(), destination, [] { return false; }).problem,
              "the model host\u2019s address (the setting transcript.modelDownloadBase) is not "
              "an http or https address");
    const auto inMissingFolder = root / "no-folder" / "ggml-small.en.bin";
    // Only the start of the message is compared, since what follows the colon is the reason for
    // the failure.
    const auto problem = ModelDownload::fetch(ModelDownload::address(server.base(), "small.en"),
                                              inMissingFolder, [] { return false; })
                             .problem;
    EXPECT_TRUE(problem && problem->startsWith("cannot write " +
                                               QString::fromStdString(inMissingFolder) + ": "))
        << problem.value_or("saved").toStdString();
    // Here the parent exists but is a regular file, so no file can be created beneath it.
    TestSupport::writeFile(root / "a-file", "");
    EXPECT_FALSE(ModelDownload::fetch(ModelDownload::address(server.base(), "small.en"),
                                      root / "a-file" / "ggml-small.en.bin", [] { return false; })
                     .saved());
    // The server had a model ready, yet saw no request: an unusable destination is found out
    // before the network is used.
    EXPECT_TRUE(server.requestedPaths().isEmpty());
}

TEST_F(ModelDownloadFetch, OverHttpsWithATrustedCertificateAndNeverDownToHttp) {
    LoopbackHttpServer secure(root.path());
    auto trusted = QSslConfiguration::defaultConfiguration();
    // A copy taken before the certificate is added, to put back at the end.
    const auto before = trusted;
    trusted.addCaCertificate(secure.certificate());
    // The default configuration is shared by the whole process. fetch takes no TLS settings of its
    // own, so the certificate has to be in place here before the first request.
    QSslConfiguration::setDefaultConfiguration(trusted);

    secure.answer(modelPath, {.body = "the secure model"});
    EXPECT_TRUE(fetch(secure).saved());
    EXPECT_EQ(TestSupport::readFile(destination), "the secure model");

    LoopbackHttpServer plain;
    plain.answer("/ggml-small.en.bin", {.body = "a model from nobody knows where"});
    // From here the same path redirects to an absolute http address, which the plain server would
    // answer.
    secure.answer(
        modelPath,
        {.status = 302, .headers = {{"Location", (plain.base() + "/ggml-small.en.bin").toUtf8()}}});
    EXPECT_EQ(fetch(secure).problem, "Insecure redirect");
    EXPECT_TRUE(plain.requestedPaths().isEmpty());
    EXPECT_EQ(TestSupport::readFile(destination), "the secure model");
    // Later tests in this process would otherwise go on trusting the test certificate. The checks
    // above are EXPECTs, which carry on after a failure, so this line is still reached; a failed
    // ASSERT would return before it.
    QSslConfiguration::setDefaultConfiguration(before);
}

} // namespace
} // namespace brenlo_app
