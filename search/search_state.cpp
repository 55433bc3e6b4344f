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

// A page's body as it came, and what its request came to.
struct FetchedPage {
    ByteBuffer body;
    PageOutcome outcome;
};

FetchedPage FetchPage(const std::string& address, const Transport& transport,
                      TransferWaiter* waiter) {
    PageRequest request(address);
    request.transport = transport;
    request.convertUtf8Body = false;
    request.waiter = waiter;
    ByteBuffer body = request.Perform();
    return FetchedPage{std::move(body), PageOutcome{request.failure, request.lastStatus}};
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

// The page's text from its body, percent-decoded and read as UTF-8 exactly once, whether or not
// the site declares its charset (the body arrives unconverted); none when the load was
// abandoned meanwhile.
std::optional<std::string> PageText(ByteBuffer body, const RegexPause& betweenPieces) {
    return UrlDecode(std::move(body), {.fromUtf8 = true}, betweenPieces);
}

std::optional<std::string> PageText(std::string body, const RegexPause& betweenPieces) {
    return UrlDecodeInPlace(std::move(body), {.fromUtf8 = true}, betweenPieces);
}

// What a load does once its body has come, the windows live while the page is decoded, matched
// and listed when there are windows. Esc or a close request meanwhile leaves the list as the
// same during the fetch does: empty, saying that the search was cancelled.
template <typename Body>
std::int32_t ShowPage(SearchState& state, const SearchControls& controls, Body body,
                      const PageOutcome& outcome, ui::LiveWait* wait) {
    const RegexPause betweenPieces = wait != nullptr ? PiecePause(*wait) : RegexPause{};
    std::optional<std::string> text = PageText(std::move(body), betweenPieces);
    state.pageText = text ? std::move(*text) : std::string();
    const std::int32_t rows =
        text ? FillResultList(state.matcher, state.pageText, controls.resultList,
                              wait != nullptr ? MatchingPause(*wait) : RegexPause{}, betweenPieces)
             : 0;
    // Set once the matching is over: while it runs, the list says that the search goes on.
    const bool abandoned = wait != nullptr && wait->Abandoned();
    ui::SetListEmptyText(
        controls.resultList,
        EmptyResultText(abandoned ? PageOutcome{RequestFailure::Cancelled, 0} : outcome,
                        state.requestUrl));
    return rows;
}

// The live wait of a page load, when there are windows to keep live; the input to `held` waits
// for its end.
ui::LiveWait* StartLiveWait(std::optional<ui::LiveWait>& wait,
                            const std::vector<ui::ControlHandle>& held = {}) {
    if (ui::LiveWait::Possible()) {
        wait.emplace(held);
    }
    return wait ? &*wait : nullptr;
}

// The state names the load's live wait while the load runs.
class RunningLoad {
  public:
    RunningLoad(SearchState& state, ui::LiveWait* wait) : state_(state) {
        state_.runningLoad = wait;
        if (wait != nullptr) {
            wait->OnStop([&state] { state.heldCommands.clear(); });
        }
    }
    ~RunningLoad() { state_.runningLoad = nullptr; }
    RunningLoad(const RunningLoad&) = delete;
    RunningLoad& operator=(const RunningLoad&) = delete;

  private:
    SearchState& state_;
};

void ShowPageNumber(const SearchState& state, const SearchControls& controls) {
    ui::SetLabelText(controls.pageLabel, Gbk("当前页数：") + std::to_string(state.currentPage));
}

void UpdatePreviousPageButton(const SearchState& state, const SearchControls& controls) {
    ui::SetControlDisabled(controls.previousPageButton, state.currentPage == 1);
}

// What the command does before its page is loaded: the page number, the page label and the
// page buttons. A command held during a load takes its turn as if the one before had finished:
// false, and nothing done, for a page button that one has disabled.
bool TakeCommand(SearchState& state, const SearchControls& controls, SearchCommand command,
                 bool held) {
    if (command == SearchCommand::Search) {
        state.currentPage = 1;
        ShowPageNumber(state, controls);
        ui::SetControlDisabled(controls.nextPageButton, false);
        ui::SetControlDisabled(controls.previousPageButton, true);
        return true;
    }
    const bool next = command == SearchCommand::NextPage;
    if (held &&
        ui::IsControlDisabled(next ? controls.nextPageButton : controls.previousPageButton)) {
        return false;
    }
    state.currentPage += next ? 1 : -1;
    ShowPageNumber(state, controls);
    // Before the load: the button is live while the page loads.
    UpdatePreviousPageButton(state, controls);
    return true;
}

// The commands given during the load that has just returned, in order; whether any asks for a
// page.
bool TakeHeldCommands(SearchState& state, const SearchControls& controls) {
    bool load = false;
    for (const SearchCommand command : std::exchange(state.heldCommands, {})) {
        load = TakeCommand(state, controls, command, true) || load;
    }
    return load;
}

// A command as the user gives it. During a load it waits, and the load gives way; otherwise it
// runs, and the commands given during its load after it, until none asks for another page.
void GiveCommand(SearchState& state, const SearchControls& controls, SearchCommand command) {
    if (state.runningLoad != nullptr) {
        state.heldCommands.push_back(command);
        state.runningLoad->Abandon();
        return;
    }
    TakeCommand(state, controls, command, false);
    do {
        LoadResultPage(state, controls);
    } while (TakeHeldCommands(state, controls));
}

}  // namespace

void StartSearch(SearchState& state, const SearchControls& controls) {
    GiveCommand(state, controls, SearchCommand::Search);
}

void GoToPreviousPage(SearchState& state, const SearchControls& controls) {
    GiveCommand(state, controls, SearchCommand::PreviousPage);
}

void GoToNextPage(SearchState& state, const SearchControls& controls) {
    GiveCommand(state, controls, SearchCommand::NextPage);
}

std::int32_t LoadResultPage(SearchState& state, const SearchControls& controls) {
    const ui::BusyCursor busy;
    ui::ClearListRows(controls.resultList);
    ui::SetListEmptyText(controls.resultList, SearchingText(), ui::EmptyListLook::Busy);
    state.requestUrl =
        SearchAddress(state.siteAddress, ui::GetEditText(controls.keywordEdit), state.currentPage);
    // One wait from the fetch to the filled list: the input to the list waits for the rows.
    std::optional<ui::LiveWait> wait;
    ui::LiveWait* live = StartLiveWait(wait, {controls.resultList});
    const RunningLoad running(state, live);
    FetchedPage fetched = FetchWithLiveWindows(state.requestUrl, state.transport, live);
    return ShowPage(state, controls, std::move(fetched.body), fetched.outcome, live);
}

std::int32_t ShowResultPage(SearchState& state, const SearchControls& controls, std::string body,
                            const PageOutcome& outcome) {
    std::optional<ui::LiveWait> wait;
    return ShowPage(state, controls, std::move(body), outcome, StartLiveWait(wait));
}

std::string FetchPageText(const std::string& address, const Transport& transport) {
    const ByteBuffer body = FetchPage(address, transport, nullptr).body;
    return std::string(
        UpToFirstZero(std::string_view(reinterpret_cast<const char*>(body.data()), body.size())));
}

}  // namespace varnel
