#pragma once

// What the empty result list says, and so why it is empty: before the first search, while a page
// loads, and after a load that left it without rows. The texts are GBK.

#include <optional>
#include <string>

#include "net/request_failure.h"

namespace varnel {

// What a page load came to, as far as the list tells it.
struct PageOutcome {
    // Why the page request gave no answer; absent when it gave one.
    std::optional<RequestFailure> failure;
    // The status code of the answer; 0 when none came.
    int status = 0;
};

// "输入关键字，按回车或点击“搜索”": the list before the first search.
std::string FirstSearchHint();
// "正在搜索…（按 Esc 取消）": the list while a page loads.
std::string SearchingText();
// Why the list is empty after a load of `address`:
//   a page without hits        "没有找到结果"
//   no answer                  "无法连接搜索网站（" + reason + "）", and the site's host and port
//                              on a line of their own under it
//   an error status            "搜索网站返回错误 " + status
//   abandoned (Esc, a close)   "已取消"
std::string EmptyResultText(const PageOutcome& outcome, const std::string& address);
// The reason named for a failure in "无法连接搜索网站（…）", e.g. "连接超时".
std::string FailureReasonName(RequestFailure failure);

}  // namespace varnel
