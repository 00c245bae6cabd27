// What the relay answers for the web build's files: the precompressed copy the browser takes, a
// validator and a 304 for a file it holds, caching that lets a new build through at once, and the
// same over the wire.
#include "relay/WebFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "MixedRoom.h"

namespace relaytest {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Headers(const relay::WebFiles::Response& response) {
    return {response.headers.begin(), response.headers.end()};
}

class WebFilesTest : public ::testing::Test {
  protected:
    WebFilesTest() {
        fs::create_directories(dir);
        Write("tictactics.html", "<html></html>");
        Write("tictactics.wasm", "wasm");
        Write("tictactics.wasm.br", "b");
        Write("tictactics.wasm.gz", "gz");
        Write("tictactics.js", "js");
        Write("tictactics.js.gz", "g");
        Write("tictactics.0123abcd.data", "data");
        Write("manifest.webmanifest", "{}");
        Write("sw.js", "self");
        Write("Mplus1-Regular.otf", "font");
        // A copy older than its file is left over from another build.
        Write("tictactics.data", "new");
        Write("tictactics.data.gz", "old");
        fs::last_write_time(dir / "tictactics.data.gz",
                            fs::last_write_time(dir / "tictactics.data") - std::chrono::hours(1));
        fs::create_symlink("/etc/hostname", dir / "tictactics.html.br");
    }
    ~WebFilesTest() override { fs::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    const fs::path dir = fs::temp_directory_path() / fmt::format("relay-webfiles-{}", ::getpid());
};

TEST_F(WebFilesTest, TheCopyTheBrowserTakesIsChosen) {
    const auto files = relay::WebFiles::Open(dir.string());
    ASSERT_TRUE(files);
    struct Case {
        std::string target, acceptEncoding, file, encoding;
    };
    for (const Case& c : {
             Case{"/tictactics.wasm", "gzip, deflate, br", "tictactics.wasm.br", "br"},
             Case{"/tictactics.wasm", "gzip", "tictactics.wasm.gz", "gzip"},
             Case{"/tictactics.wasm", "br;q=0, gzip;q=0.8", "tictactics.wasm.gz", "gzip"},
             Case{"/tictactics.wasm", "*", "tictactics.wasm.br", "br"},
             Case{"/tictactics.wasm", "BR", "tictactics.wasm.br", "br"},
             Case{"/tictactics.wasm", "", "tictactics.wasm", ""},
             Case{"/tictactics.wasm", "identity", "tictactics.wasm", ""},
             Case{"/tictactics.wasm", "gzip;q=0, br;q=0.0", "tictactics.wasm", ""},
             Case{"/tictactics.js", "br, gzip", "tictactics.js.gz", "gzip"},  // no .br: the next best
             Case{"/tictactics.data", "gzip", "tictactics.data", ""},         // a stale copy is not sent
             Case{"/tictactics.html", "br", "tictactics.html", ""},  // a copy leading out of the folder
         }) {
        SCOPED_TRACE(c.target + " / " + c.acceptEncoding);
        const auto response = files->Respond({c.target, c.acceptEncoding, {}});
        ASSERT_EQ(response.status, 200u);
        EXPECT_EQ(response.file.filename(), c.file);
        auto headers = Headers(response);
        EXPECT_EQ(headers["Content-Encoding"], c.encoding);
        EXPECT_EQ(headers["Vary"], "Accept-Encoding");
    }
    // The compressed copies are never files of their own.
    EXPECT_EQ(files->Respond({"/tictactics.wasm.br", "br", {}}).status, 404u);
    EXPECT_EQ(files->Respond({"/../etc/passwd", "br", {}}).status, 403u);
}

TEST_F(WebFilesTest, AFileTheBrowserHoldsIsNotSentAgain) {
    const auto files = relay::WebFiles::Open(dir.string());
    ASSERT_TRUE(files);
    const auto first = files->Respond({"/tictactics.wasm", "br", {}});
    const std::string tag = Headers(first)["ETag"];
    ASSERT_EQ(tag.front(), '"');
    // Each copy has a tag of its own: a gzip copy is not a brotli one.
    EXPECT_NE(Headers(files->Respond({"/tictactics.wasm", "gzip", {}}))["ETag"], tag);
    struct Case {
        std::string ifNoneMatch;
        unsigned status;
    };
    for (const Case& c : {Case{tag, 304}, Case{"\"other\", " + tag, 304}, Case{"W/" + tag, 304},
                          Case{"*", 304}, Case{"\"other\"", 200}, Case{"", 200}}) {
        SCOPED_TRACE(c.ifNoneMatch);
        const auto response = files->Respond({"/tictactics.wasm", "br", c.ifNoneMatch});
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(Headers(response)["ETag"], tag);
    }
    // A new build is a new tag.
    Write("tictactics.wasm.br", "bb");
    EXPECT_EQ(files->Respond({"/tictactics.wasm", "br", tag}).status, 200u);
}

TEST_F(WebFilesTest, OnlyHashedNamesAreCachedWithoutAsking) {
    const auto files = relay::WebFiles::Open(dir.string());
    ASSERT_TRUE(files);
    struct Case {
        std::string target, type, cache;
    };
    for (const Case& c : {Case{"/", "text/html; charset=utf-8", "no-cache"},
                          Case{"/sw.js", "application/javascript", "no-cache"},
                          Case{"/manifest.webmanifest", "application/manifest+json", "no-cache"},
                          Case{"/tictactics.wasm", "application/wasm", "no-cache"},
                          Case{"/Mplus1-Regular.otf", "font/otf", "no-cache"},
                          Case{"/tictactics.0123abcd.data", "application/octet-stream",
                               "public, max-age=31536000, immutable"}}) {
        SCOPED_TRACE(c.target);
        const auto response = files->Respond({c.target, "br", {}});
        ASSERT_EQ(response.status, 200u);
        EXPECT_EQ(response.type, c.type);
        EXPECT_EQ(Headers(response)["Cache-Control"], c.cache);
    }
}

TEST_F(WebFilesTest, TheRelaySendsWhatWasChosen) {
    auto options = WebOptions();
    options.webDirectory = dir.string();
    ServerThread server(options);
    ASSERT_TRUE(server.Started());
    const auto first =
        HttpRequest(server.WebPort(), http::verb::get, "/tictactics.wasm", {{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->result_int(), 200u);
    EXPECT_EQ(first->body(), "b");
    EXPECT_EQ((*first)[http::field::content_encoding], "br");
    EXPECT_EQ((*first)[http::field::content_type], "application/wasm");
    EXPECT_EQ((*first)[http::field::vary], "Accept-Encoding");
    EXPECT_EQ((*first)[http::field::cache_control], "no-cache");
    EXPECT_EQ((*first)["Cross-Origin-Embedder-Policy"], "require-corp");
    const std::string tag((*first)[http::field::etag]);
    const auto again = HttpRequest(server.WebPort(), http::verb::get, "/tictactics.wasm",
                                   {{"Accept-Encoding", "gzip, br"}, {"If-None-Match", tag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->result_int(), 304u);
    EXPECT_TRUE(again->body().empty());
    EXPECT_EQ((*again)[http::field::etag], tag);
    const auto head =
        HttpRequest(server.WebPort(), http::verb::head, "/tictactics.wasm", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(head);
    EXPECT_EQ((*head)[http::field::content_length], "2");
    EXPECT_EQ((*head)[http::field::content_encoding], "gzip");
}

}  // namespace
}  // namespace relaytest
