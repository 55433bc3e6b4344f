#include "search/search_state.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "net/page_request.h"
#include "search/empty_list_text.h"
#include "search/live_waiter.h"
#include "search/page/search_address.h"
#include "search/result_list.h"
#include "text/charset.h"
#include "text/url_codec.h"

namespace varnel {
namespace {

// A page's body as text, and what its request came to.
struct FetchedPage {
    std::string text;
    PageOutcome outcome;
};

FetchedPage FetchPage(const std::string& address, const Transport& transport,
                      TransferWaiter* waiter) {
    PageRequest request(address);
    request.transport = transport;
    request.convertUtf8Body = false;
    request.waiter = waiter;
    const ByteBuffer body = request.Perform();
    const auto end = std::find(body.begin(), body.end(), std::uint8_t{0});
    return FetchedPage{std::string(body.begin(), end),
                       PageOutcome{request.failure, request.lastStatus}};
}

// The fetch of a page load, the windows live while it waits when there are windows.
FetchedPage FetchWithLiveWindows(const std::string& address, const Transport& transport,
                                 ui::LiveWait* wait) {
    if (wait == nullptr) {
        return FetchPage(address, transport, nullptr);
    }
    LiveWaiter waiter(*wait);
    return FetchPage(address, transport, &waiter);
}

// What a load does once its body has come, the windows live while the page is matched when
// there are windows. Esc or a close request during the matching leaves the list as the same
// during the fetch does: empty, saying that the search was cancelled.
std::int32_t ShowPage(SearchState& state, const SearchControls& controls, std::string body,
                      const PageOutcome& outcome, ui::LiveWait* wait) {
    // The body arrives unconverted, so the page is read as UTF-8 exactly once, whether or not
    // the site declares its charset.
    state.pageText = UrlDecodeInPlace(std::move(body), {.fromUtf8 = true});
    const std::int32_t rows = FillResultList(state.matcher, state.pageText, controls.resultList,
                                             wait != nullptr ? MatchingPause(*wait) : RegexPause{});
    // Set once the matching is over: while it runs, the list says that the search goes on.
    const bool abandoned = wait != nullptr && wait->Abandoned();
    ui::SetListEmptyText(
        controls.resultList,
        EmptyResultText(abandoned ? PageOutcome{RequestFailure::Cancelled, 0} : outcome,
                        state.requestUrl));
    return rows;
}

// The live wait of a page load, when there are windows to keep live.
ui::LiveWait* StartLiveWait(std::optional<ui::LiveWait>& wait) {
    if (ui::LiveWait::Possible()) {
        wait.emplace();
    }
    return wait ? &*wait : nullptr;
}

void ShowPageNumber(const SearchState& state, const SearchControls& controls) {
    ui::SetLabelText(controls.pageLabel, Gbk("当前页数：") + std::to_string(state.currentPage));
}

void UpdatePreviousPageButton(const SearchState& state, const SearchControls& controls) {
    ui::SetControlDisabled(controls.previousPageButton, state.currentPage == 1);
}

// "上一页" and "下一页": the page `step` away, shown and loaded.
void TurnPage(SearchState& state, const SearchControls& controls, std::int32_t step) {
    state.currentPage += step;
    ShowPageNumber(state, controls);
    LoadResultPage(state, controls);
    UpdatePreviousPageButton(state, controls);
}

}  // namespace

void StartSearch(SearchState& state, const SearchControls& controls) {
    state.currentPage = 1;
    ShowPageNumber(state, controls);
    ui::SetControlDisabled(controls.nextPageButton, false);
    ui::SetControlDisabled(controls.previousPageButton, true);
    LoadResultPage(state, controls);
}

void GoToPreviousPage(SearchState& state, const SearchControls& controls) {
    TurnPage(state, controls, -1);
}

void GoToNextPage(SearchState& state, const SearchControls& controls) {
    TurnPage(state, controls, +1);
}

std::int32_t LoadResultPage(SearchState& state, const SearchControls& controls) {
    const ui::BusyCursor busy;
    ui::ClearListRows(controls.resultList);
    ui::SetListEmptyText(controls.resultList, SearchingText(), ui::EmptyListLook::Busy);
    state.requestUrl =
        SearchAddress(state.siteAddress, ui::GetEditText(controls.keywordEdit), state.currentPage);
    // One wait from the fetch to the filled list: the input held all along goes on after it.
    std::optional<ui::LiveWait> wait;
    ui::LiveWait* live = StartLiveWait(wait);
    FetchedPage fetched = FetchWithLiveWindows(state.requestUrl, state.transport, live);
    return ShowPage(state, controls, std::move(fetched.text), fetched.outcome, live);
}

std::int32_t ShowResultPage(SearchState& state, const SearchControls& controls, std::string body,
                            const PageOutcome& outcome) {
    std::optional<ui::LiveWait> wait;
    return ShowPage(state, controls, std::move(body), outcome, StartLiveWait(wait));
}

std::string FetchPageText(const std::string& address, const Transport& transport) {
    return FetchPage(address, transport, nullptr).text;
}

}  // namespace varnel
