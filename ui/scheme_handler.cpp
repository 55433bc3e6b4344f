// The desktop's handler for a URI scheme, as the freedesktop.org MIME applications rules choose
// it (mimeapps.list in the user's and the system's folders, then the desktop entries that name
// x-scheme-handler/<scheme>): the application that xdg-open would start. GIO reads the rules and
// the entry's Exec line and starts the program with each URI as one argument, without a shell.
//
// No Qt header here: Qt's "signals" keyword would break GIO's headers.

#include <gio/gio.h>

#include <memory>

#include "ui/toolkit.h"

namespace varnel::ui {
namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, ObjectUnref>;

struct ListFree {
    void operator()(GList* list) const { g_list_free(list); }
};
// A list of borrowed strings: the list's cells are freed, not the texts.
using UriList = std::unique_ptr<GList, ListFree>;

UriList ListOf(const std::vector<std::string>& uris) {
    GList* list = nullptr;
    for (auto uri = uris.rbegin(); uri != uris.rend(); ++uri) {
        list = g_list_prepend(list, const_cast<char*>(uri->c_str()));
    }
    return UriList(list);
}

}  // namespace

bool OpenWithSchemeHandler(const std::string& scheme, const std::vector<std::string>& uris) {
    if (uris.empty()) {
        return false;
    }
    const AppInfo handler(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
    if (!handler) {
        return false;
    }
    const UriList list = ListOf(uris);
    return g_app_info_launch_uris(handler.get(), list.get(), nullptr, nullptr) != FALSE;
}

}  // namespace varnel::ui
