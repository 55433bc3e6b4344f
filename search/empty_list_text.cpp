/*
 * Words the empty result list for each state a search can be in. EmptyResultText tests the outcome
 * in a fixed order, cancellation, failed request, error status, then no hits, and the first match
 * decides the text. FailureReasonName and SiteOf supply the details for a failed request.
 */
#include "search/empty_list_text.h"

#include "net/url_split.h"
#include "text/charset.h"

namespace varnel {
namespace {

bool IsSuccess(int status) {
    return status >= 200 && status < 300;
}

// "host:port" of the address, or the address itself when it names no host.
std::string SiteOf(const std::string& address) {
    const std::string host = UrlHost(address);
    if (host.empty()) {
        return address;
    }
    // The port is shown even when the address leaves it out: 443 for https, otherwise 80.
    return host + ":" + std::to_string(UrlPort(address));
}

}  // namespace

std::string FirstSearchHint() {
    return Gbk("输入关键字，按回车或点击“搜索”");
}

std::string SearchingText() {
    return Gbk("正在搜索…（按 Esc 取消）");
}

std::string EmptyResultText(const PageOutcome& outcome, const std::string& address) {
    // Cancelled is itself a failure, so it must be caught before the general test below, which
    // would report it as a connection problem.
    if (outcome.failure == RequestFailure::Cancelled) {
        return Gbk("已取消");
    }
    if (outcome.failure) {
        return Gbk("无法连接搜索网站（") + FailureReasonName(*outcome.failure) + Gbk("）") + "\n" +
               Gbk(SiteOf(address));
    }
    if (!IsSuccess(outcome.status)) {
        return Gbk("搜索网站返回错误 ") + std::to_string(outcome.status);
    }
    return Gbk("没有找到结果");
}

std::string FailureReasonName(RequestFailure failure) {
    switch (failure) {
        case RequestFailure::BadAddress:
            return Gbk("网址无效");
        case RequestFailure::NameNotFound:
            return Gbk("找不到网站");
        case RequestFailure::Refused:
            return Gbk("连接被拒绝");
        case RequestFailure::ConnectTimeout:
            return Gbk("连接超时");
        case RequestFailure::NoAnswerInTime:
            return Gbk("网站没有回应");
        case RequestFailure::TlsRefused:
            return Gbk("证书无效");
        case RequestFailure::TooLarge:
            return Gbk("页面过大");
        case RequestFailure::NotHttp:
            return Gbk("回应无法识别");
        case RequestFailure::CutShort:
            return Gbk("连接中断");
        case RequestFailure::RedirectRefused:
            return Gbk("跳转被拒绝");
        case RequestFailure::Cancelled:
            return Gbk("已取消");
        case RequestFailure::ClientFailed:
            return Gbk("网络组件出错");
        case RequestFailure::ClientTooOld:
            return Gbk("网络组件版本过旧");
    }
    // Reached only by a value without a case above; leaving out a default label lets compilers
    // warn when a new enumerator is not handled.
    return Gbk("未知原因");
}

}  // namespace varnel
