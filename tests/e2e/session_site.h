#pragma once

// The search site on the program's port for the tests in sessions of their own: each search is
// answered at once with the page the test makes for its keyword and page number, or never (its
// connection is held until the program hangs up); the searches it was asked for are read back.

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "session.h"
#include "tests/support/loopback_server.h"
#include "tests/support/result_page.h"
#include "text/url_codec.h"

namespace varnel::test {

// A search as the site received it: the keyword decoded (UTF-8) and the page number.
struct SiteSearch {
    std::string keyword;
    int page = 0;
    friend bool operator==(const SiteSearch&, const SiteSearch&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const SiteSearch& search) {
    return out << search.keyword << "@" << search.page;
}

// The search of a request's first line ("GET /?s=%61&p=2 HTTP/1.1"); none for another request.
inline std::optional<SiteSearch> SearchOf(const std::string& request) {
    const std::string line = request.substr(0, request.find("\r\n"));
    const std::string start = "GET /?s=";
    const std::size_t page = line.find("&p=");
    if (!line.starts_with(start) || page == std::string::npos) {
        return std::nullopt;
    }
    return SiteSearch{UrlDecode(line.substr(start.size(), page - start.size())),
                      std::atoi(line.c_str() + page + 3)};
}

// Hits whose info-hashes name their search: the keyword's first letter, the page and the hit's
// number; the link shows them in the list's hidden column.
inline std::vector<Hit> HitsOf(const SiteSearch& search, int count) {
    std::vector<Hit> hits = MakeHits(count);
    for (int i = 0; i < count; ++i) {
        char hash[64];
        std::snprintf(hash, sizeof hash, "%02x%06d%032d",
                      static_cast<unsigned char>(search.keyword.empty() ? 0 : search.keyword[0]),
                      search.page, i + 1);
        hits[static_cast<std::size_t>(i)].infoHash = hash;
    }
    return hits;
}

// The info-hash of the row's link that HitsOf made, or "?" for another text.
inline std::string HashOfLink(const std::string& link) {
    const std::string start = "magnet:?xt=urn:btih:";
    return link.starts_with(start) ? link.substr(start.size(), 40) : "?";
}

class SessionSite {
  public:
    // The page for a search; none for a search left unanswered.
    using Pages = std::function<std::optional<std::string>(const SiteSearch& search)>;

    explicit SessionSite(Pages pages)
        : pages_(std::move(pages)),
          server_([this](const std::string& request) { return Answer(request); }, std::nullopt,
                  ListenAddress{"127.0.0.1", kDemoPort}) {}

    // Every search received so far, in order.
    std::vector<SiteSearch> Searches() const {
        std::vector<SiteSearch> searches;
        for (const std::string& request : server_.Requests()) {
            if (const auto search = SearchOf(request)) {
                searches.push_back(*search);
            }
        }
        return searches;
    }

    // Waits until `count` searches have come; false when they did not within the time.
    bool AwaitSearches(std::size_t count, std::chrono::milliseconds patience = 20s) const {
        return WaitFor([&] { return Searches().size() >= count; }, patience);
    }

    // The connections the program closed before they were answered.
    std::size_t HangUps() const { return server_.HangUps(); }
    bool AwaitHangUps(std::size_t count) const { return server_.AwaitHangUps(count, 20s); }

  private:
    ServerReply Answer(const std::string& request) {
        const std::optional<SiteSearch> search = SearchOf(request);
        if (!search) {
            return LoopbackServer::Reply(404, "Not Found", "", "");
        }
        const std::optional<std::string> page = pages_(*search);
        if (!page) {
            return ServerReply{"", ServerReply::Then::Stall};
        }
        return LoopbackServer::Reply(200, "OK", "Content-Type: text/html; charset=utf-8\r\n",
                                     *page);
    }

    Pages pages_;
    LoopbackServer server_;
};

}  // namespace varnel::test
