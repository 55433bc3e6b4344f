#pragma once

#include <cstdint>
#include <string>

#include "net/transport.h"
#include "search/empty_list_text.h"
#include "search/search_controls.h"
#include "search/settings.h"
#include "text/regex_matcher.h"

namespace varnel {

// The current search: the program keeps exactly one, alive from start-up to exit. It holds no
// keyword: every page load reads the keyword box anew.
struct SearchState {
    std::int32_t currentPage = 0;  // the page last requested; 0 before the first search
    std::string requestUrl;        // the address of the last page load
    std::string pageText;          // the last page, percent-decoded and in GBK
    RegexMatcher matcher;
    // Where page loads go. The program never changes it; tests point it at a loopback server.
    std::string siteAddress = std::string(SearchSiteAddress);
    // The limits of its page requests: the program keeps the defaults; tests shorten them.
    Transport transport;
};

// The handlers of "搜索", "上一页" and "下一页".
void StartSearch(SearchState& state, const SearchControls& controls);
void GoToPreviousPage(SearchState& state, const SearchControls& controls);
void GoToNextPage(SearchState& state, const SearchControls& controls);

// Empties the result list, fetches the current page for the keyword in the box and fills the
// list from it. Returns the number of rows added. While the page comes and while it is matched
// the windows stay live and the user's input waits for the end of the load
// (search/live_waiter.h); Esc or a close request abandons the load, during the matching too, and
// leaves the list empty. The list's empty text says what became of it
// (search/empty_list_text.h).
std::int32_t LoadResultPage(SearchState& state, const SearchControls& controls);

// What a page load does once the body of the page at requestUrl has come: the body decoded into
// pageText, the list filled, the list's empty text set from the outcome. Returns the rows added.
// The windows stay live while the page is matched, as in LoadResultPage.
std::int32_t ShowResultPage(SearchState& state, const SearchControls& controls, std::string body,
                            const PageOutcome& outcome);

// The body of a GET of `address` exactly as the server sent it (no charset conversion), up to its
// first zero byte; empty when the request gives no answer.
std::string FetchPageText(const std::string& address, const Transport& transport = {});

}  // namespace varnel
