// "用下载工具打开" in the real program: a result page from a site on the program's port, a row
// right-clicked and the menu's third item chosen with the keys, and the desktop's handler for
// magnet links, registered in a temporary XDG folder, recording what it received. Each URI is
// read back through libtorrent's parser: info-hash, name and trackers whole.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "tests/support/loopback_server.h"
#include "tests/support/magnet_handler.h"
#include "tests/support/magnet_reader.h"

namespace varnel::test {
namespace {

const std::string kTracker = "udp://tracker.example:6969/announce";
// The tracker as the page source writes it, percent-encoded like the rest of the link.
const std::string kTrackerInPage = "udp%3A%2F%2Ftracker.example%3A6969%2Fannounce";

struct PageLink {
    std::string infoHash;
    std::string href;  // in the page source, before the page's percent-decoding
    std::string name;  // what the torrent client should read
};

const std::vector<PageLink> kLinks = {
    {"1111111111111111111111111111111111111111",
     "&amp;dn=%E7%B9%81%E9%AB%94%E4%B8%AD%E5%AD%97&amp;tr=" + kTrackerInPage, "繁體中字"},
    {"2222222222222222222222222222222222222222",
     "&amp;dn=Tom%20%26%20Jerry&amp;tr=" + kTrackerInPage, "Tom & Jerry"},
    {"3333333333333333333333333333333333333333", "&dn=Silver%20Tide%2520HD&tr=" + kTrackerInPage,
     "Silver Tide HD"},
};

std::string PageOfLinks() {
    std::string page = "<!DOCTYPE html>\n<html>\n<head><title>搜索结果</title></head>\n<body>\n";
    for (const PageLink& link : kLinks) {
        page +=
            "<div class=\"m-item\">\n<h3 class=\"m-title\">title</h3>\n<p class=\"m-meta\">\n"
            "添加时间: 2024-03-01&nbsp;&nbsp;文件数: 3&nbsp;&nbsp;\n"
            "文件大小: 1.4 GB&nbsp;&nbsp;\n热度: 512&nbsp;&nbsp;速度: "
            "<span style=\"color: green; font-weight:bold;\">快</span> &nbsp;&nbsp;\n"
            "<a href=\"magnet:?xt=urn:btih:" +
            link.infoHash + link.href + "\" alt=\"下载 " + link.infoHash.substr(0, 4) +
            "\">磁力下载</a>\n</p>\n</div>\n";
    }
    return page + "</body>\n</html>\n";
}

// The site of kLinks on the program's port, and the desktop's handler for magnet links (or none),
// set before the program starts: it inherits the XDG folders.
template <MagnetHandler kHandler>
class ResultPageAndHandler : public ProgramOnTheDemoAddress {
  protected:
    void SetUp() override {
        ProgramOnTheDemoAddress::SetUp();
        if (IsSkipped()) {
            return;
        }
        AssertPortFree("serves a result page of its own there");
        if (HasFatalFailure()) {
            return;
        }
        site_.emplace(
            [](const std::string&) {
                return LoopbackServer::Reply(200, "OK", "Content-Type: text/html\r\n",
                                             PageOfLinks());
            },
            std::nullopt, ListenAddress{"127.0.0.1", kDemoPort});
    }

    // Right-click on the row, then the menu's third item with the keys.
    void OpenInClient(int row) {
        const auto menu = OpenRowMenu(row);
        ASSERT_TRUE(menu.has_value()) << "row " << row << ": no menu opened; " << ProgramState();
        EXPECT_TRUE(ChooseFromMenu(*menu, "Down Down Down Return"));
    }

    DesktopMagnetHandler handler_{kHandler};
    std::optional<LoopbackServer> site_;
};

using HandOffToTheClient = ResultPageAndHandler<MagnetHandler::Recording>;
using NoHandlerForMagnetLinks = ResultPageAndHandler<MagnetHandler::None>;

TEST_F(HandOffToTheClient, EachRowsLinkReachesTheHandlerAsTheClientShouldReadIt) {
    Start();
    ASSERT_TRUE(SearchFor("links")) << "no rows arrived";
    for (std::size_t i = 0; i < kLinks.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(OpenInClient(static_cast<int>(i) + 1));
        const auto received = handler_.AwaitStart(i + 1, kPatience);
        ASSERT_TRUE(received.has_value())
            << "row " << i + 1 << ": the handler was not started; " << ProgramState();
        ASSERT_EQ(received->size(), 1u);
        const MagnetFields expected{kLinks[i].infoHash, kLinks[i].name, {kTracker}, ""};
        EXPECT_EQ(ReadThroughLibtorrent(received->front()), expected) << received->front();
    }
    CloseAndConfirm();
}

TEST_F(NoHandlerForMagnetLinks, ANoteNearThePointerSaysSo) {
    Start();
    ASSERT_TRUE(SearchFor("links")) << "no rows arrived";
    ASSERT_NO_FATAL_FAILURE(OpenInClient(1));
    const auto note = FindWindow(program_->pid(), "没有可以打开磁力链接的程序");
    ASSERT_TRUE(note.has_value()) << "no note; " << ProgramState();
    const Geometry where = WindowGeometry(*note);
    const Geometry main = WindowGeometry(window_);
    // Below and right of the pointer, which stands over the first row.
    EXPECT_NEAR(where.x, main.x + kFirstRowX, 40);
    EXPECT_NEAR(where.y, main.y + kFirstRowY, 40);
    EXPECT_TRUE(WaitForWindowGone(program_->pid(), "没有可以打开磁力链接的程序"));
    CloseAndConfirm();
}

}  // namespace
}  // namespace varnel::test
