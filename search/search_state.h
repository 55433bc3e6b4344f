#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/transport.h"
#include "search/empty_list_text.h"
#include "search/search_controls.h"
#include "search/settings.h"
#include "text/regex_matcher.h"

namespace varnel::ui {
class LiveWait;
}

namespace varnel {

// What "搜索" (and Enter in the keyword box), "上一页" and "下一页" ask for.
enum class SearchCommand { Search, PreviousPage, NextPage };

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
    // The live wait of the page load that runs now; none between loads.
    ui::LiveWait* runningLoad = nullptr;
    // The commands given while a page loaded, in order, to run once the load has returned.
    std::vector<SearchCommand> heldCommands;
};

// The handlers of "搜索", "上一页" and "下一页". Each sets the page number, the page label and the
// page buttons, then loads the page. One given while a page loads replaces the load: the running
// load is given up and the command runs as soon as it has returned. Commands given before then
// take their turns in order, each as if the one before had finished its load (a page button that
// the one before disabled does nothing), and only the last page asked for is loaded. Esc during
// the load drops the commands given so far.
void StartSearch(SearchState& state, const SearchControls& controls);
void GoToPreviousPage(SearchState& state, const SearchControls& controls);
void GoToNextPage(SearchState& state, const SearchControls& controls);

// Empties the result list, fetches the current page for the keyword in the box and fills the
// list from it. Returns the number of rows added. While the page comes and while it is matched
// the windows stay live (search/live_waiter.h): the keyword box and the buttons take their input
// at once, and the input to the result list waits for the rows. Esc or a close request abandons
// the load, during the matching too, and leaves the list empty; a command given meanwhile gives
// it up (see StartSearch). The list's empty text says what became of it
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
