#pragma once

// Helpers of the page request tests: requests with short limits, and reading back what a
// loopback server received.

#include <cctype>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "net/page_request.h"
#include "tests/support/loopback_server.h"

namespace varnel {

// Failures by name in the tests' messages.
inline void PrintTo(RequestFailure failure, std::ostream* out) {
    static constexpr const char* kNames[] = {
        "BadAddress", "NameNotFound", "Refused",     "ConnectTimeout", "NoAnswerInTime",
        "TlsRefused", "TooLarge",     "NotHttp",     "CutShort",       "RedirectRefused",
        "Cancelled",  "ClientFailed", "ClientTooOld"};
    *out << kNames[static_cast<int>(failure)];
}

}  // namespace varnel

namespace varnel::test {

using namespace std::chrono_literals;

// A request with short time limits, so that faults end quickly.
inline PageRequest Request(std::string url) {
    PageRequest request(std::move(url));
    request.transport.connectTimeout = 2s;
    request.transport.stallLimit = 1s;
    request.transport.overallLimit = 20s;
    return request;
}

inline std::string Text(const ByteBuffer& bytes) {
    return ToText(bytes);
}

inline std::string HeadOf(const std::string& rawRequest) {
    return rawRequest.substr(0, rawRequest.find("\r\n\r\n") + 4);
}

inline std::string BodyOf(const std::string& rawRequest) {
    return rawRequest.substr(rawRequest.find("\r\n\r\n") + 4);
}

inline std::string LowerCopy(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Lines of the request head whose name is `name`, compared without regard to case.
inline std::vector<std::string> LinesNamed(const std::string& rawRequest, const std::string& name) {
    std::vector<std::string> found;
    const std::string head = HeadOf(rawRequest);
    for (std::size_t from = 0, end; (end = head.find("\r\n", from)) != std::string::npos;
         from = end + 2) {
        const std::string line = head.substr(from, end - from);
        if (LowerCopy(line).starts_with(LowerCopy(name) + ":")) {
            found.push_back(line);
        }
    }
    return found;
}

inline ServerReply Ok(std::string_view body, std::string_view headerLines = "") {
    return LoopbackServer::Reply(200, "OK", headerLines, body);
}

}  // namespace varnel::test
