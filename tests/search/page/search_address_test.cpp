// The address of a result page: the site as configured, the keyword as percent-encoded UTF-8
// with every byte encoded, the page number in plain decimal.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "search/page/search_address.h"
#include "text/charset.h"

namespace varnel::test {
namespace {

TEST(SearchAddress, IsTheSiteThenTheEncodedKeywordThenThePage) {
    struct Case {
        const char* site;
        const char* keyword;  // UTF-8, searched as GBK
        std::int32_t page;
        const char* address;
    };
    for (const Case& c : {
             Case{"http://127.0.0.1:8808", "abc", 1, "http://127.0.0.1:8808/?s=%61%62%63&p=1"},
             Case{"https://search.example", "體育", 12,
                  "https://search.example/?s=%E9%AB%94%E8%82%B2&p=12"},
             Case{"http://search.example", "", 1000, "http://search.example/?s=&p=1000"},
             Case{"http://search.example", "~-._ &", 2,
                  "http://search.example/?s=%7E%2D%2E%5F%20%26&p=2"},
         }) {
        EXPECT_EQ(SearchAddress(c.site, Gbk(c.keyword), c.page), c.address) << c.keyword;
    }
}

}  // namespace
}  // namespace varnel::test
