/*
 * Checks three helpers of the host core against tables of inputs: strict base64 decoding, the rule
 * for which document URIs count as the program's own, and how a development-server address becomes
 * an origin or is refused. Each table runs through one loop under SCOPED_TRACE, so a failing row
 * names its input. The last test drives buildAppContext with an environment that answers only
 * FOLIOLOOM_DEV_URL. An accepted address must come back unchanged as the entry URI, and a refused
 * one must throw std::runtime_error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "app_context.hpp"
#include "base64.hpp"
#include "document_origin.hpp"

namespace app = folioloom::app;

TEST(Base64, DecodesOnlyWellFormedText) {
    // Each row pairs a text with the bytes expected, or with nullopt where the whole text must be
    // rejected rather than decoded in part.
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // Accepted rows show that empty text gives empty bytes and that padding may end the text;
    // "AA==" is four characters with two pads, giving one zero byte, built with std::string(1,
    // '\0') because a literal would stop at the NUL. Rejected rows cover a length that is not a
    // multiple of four, a trailing newline, an inner space, padding before data, extra padding, a
    // data-URI prefix, and '-' and '_'.
    const Case cases[] = {
        {"", std::string()},
        {"UE5H", std::string("PNG")},
        {"iVBORw0KGgo=", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"AA==", std::string(1, '\0')},
        {"UE5", std::nullopt},
        {"UE5H\n", std::nullopt},
        {"UE 5H", std::nullopt},
        {"U=5H", std::nullopt},
        {"UE5H====", std::nullopt},
        {"data:image/png;base64,UE5H", std::nullopt},
        {"UE-_", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::decodeBase64(c.text), c.bytes);
    }
}

TEST(DocumentOrigin, OnlyTheProgramsOwnDocumentsStayInTheWindow) {
    const std::optional<std::string> dev = "http://127.0.0.1:4173";
    struct Case {
        const char* uri;
        std::optional<std::string> devOrigin;
        bool own;
    };
    const Case cases[] = {
        {"folioloom://app/index.html", std::nullopt, true},
        {"folioloom://app/index.html#chapter-2", std::nullopt, true},
        {"folioloom://app", std::nullopt, true},
        {"folioloom://app.evil/index.html", std::nullopt, false},
        {"folioloom://app@evil/", std::nullopt, false},
        {"about:blank", std::nullopt, true},
        {"about:srcdoc", std::nullopt, false},
        {"data:text/html,<script>folioloomHost.invoke('ws_write')</script>", std::nullopt, false},
        {"data:text/html,x", dev, false},
        {"blob:folioloom://app/4b1c-uuid", std::nullopt, true},
        {"blob:https://evil.example/4b1c-uuid", std::nullopt, false},
        {"https://folioloom.app/", std::nullopt, false},
        {"http://127.0.0.1:4173/", std::nullopt, false},
        {"http://127.0.0.1:4173/", dev, true},
        {"http://127.0.0.1:4173", dev, true},
        {"http://127.0.0.1:41730/", dev, false},
        {"http://127.0.0.1:4173.evil.example/", dev, false},
        {"file:///etc/passwd", dev, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(app::isOwnDocument(c.uri, c.devOrigin), c.own);
    }
}

TEST(DevelopmentServer, OnlyHttpAddressesGiveAnOrigin) {
    // Only http and https give an origin, made of scheme, host and port with the path dropped; a
    // file URL, a bare host:port and the empty string give nullopt.
    EXPECT_EQ(app::originOf("http://127.0.0.1:4173/"), "http://127.0.0.1:4173");
    EXPECT_EQ(app::originOf("https://localhost/app/index.html"), "https://localhost");
    EXPECT_EQ(app::originOf("file:///tmp/index.html"), std::nullopt);
    EXPECT_EQ(app::originOf("127.0.0.1:4173"), std::nullopt);
    EXPECT_EQ(app::originOf(""), std::nullopt);
}

TEST(DevelopmentServer, OnlyLoopbackAddressesMayServeTheDocument) {
    struct Case {
        const char* url;
        bool accepted;
    };
    // Any 127.x.y.z address, localhost in any case and [::1] pass. Private, wildcard and
    // IPv4-mapped addresses are refused, as are names that merely begin with a loopback name and
    // any address with userinfo.
    const Case cases[] = {
        {"http://127.0.0.1:4173/", true},
        {"http://127.3.2.1:4173/", true},
        {"http://localhost:4173/index.html", true},
        {"http://[::1]:4173/", true},
        {"https://LOCALHOST/", true},
        {"http://192.168.1.20:4173/", false},
        {"http://10.0.0.1/", false},
        {"http://evil.example/", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://localhost.evil.example/", false},
        {"http://user@127.0.0.1:4173/", false},
        {"http://0.0.0.0:4173/", false},
        {"http://[::ffff:127.0.0.1]/", false},
    };
    const folioloom::assets::AssetTable noAssets{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string url = c.url;
        // The lambda captures url by reference and answers only FOLIOLOOM_DEV_URL, so every other
        // variable the builder asks for reads as unset.
        const auto environment = [&url](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "FOLIOLOOM_DEV_URL") return url;
            return std::nullopt;
        };
        if (c.accepted) {
            EXPECT_EQ(app::buildAppContext(noAssets, environment).entryUri, url);
        } else {
            EXPECT_THROW(app::buildAppContext(noAssets, environment), std::runtime_error);
        }
    }
}
