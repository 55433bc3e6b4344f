#include "search/search_state.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "net/page_request.h"
#include "search/page/search_address.h"
#include "search/result_list.h"
#include "text/charset.h"
#include "text/url_codec.h"

namespace varnel {
namespace {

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
    state.requestUrl =
        SearchAddress(state.siteAddress, ui::GetEditText(controls.keywordEdit), state.currentPage);
    // The body arrives unconverted, so the page is read as UTF-8 exactly once, whether or not
    // the site declares its charset.
    state.pageText =
        UrlDecode(FetchPageText(state.requestUrl, state.transport), {.fromUtf8 = true});
    return FillResultList(state.matcher, state.pageText, controls.resultList);
}

std::string FetchPageText(const std::string& address, const Transport& transport) {
    PageRequest request(address);
    request.transport = transport;
    request.convertUtf8Body = false;
    const ByteBuffer body = request.Perform();
    const auto end = std::find(body.begin(), body.end(), std::uint8_t{0});
    return std::string(body.begin(), end);
}

}  // namespace varnel
